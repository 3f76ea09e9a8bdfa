/*
 * Writes the journal's header and records into a byte string and reads them back. The Append
 * functions for records open one, put the payload and close it, which fills in the length and adds
 * the checksum. ScanJournal() goes the other way: Reader brings in the bytes, the checksum is
 * compared, Payload takes the record apart under bounds checks, and only a record found valid as a
 * whole reaches the sink. A Size record must come before Fixed, Tile and Commit, whose checks need
 * the node count. Writing and scanning must change together.
 */
#include "recovery/JournalFormat.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "recovery/Crc32c.h"

namespace {

constexpr char kMagic[8] = {'K', 'A', 'N', 'T', 'J', 'R', 'N', 'L'};
constexpr uint32_t kVersion = 1;
constexpr std::size_t kBootIdLength = 32;
// Magic, version, boot id, process id, start time and checksum: 60 bytes, without padding.
constexpr std::size_t kHeaderBytes = 8 + 4 + kBootIdLength + 4 + 8 + 4;
// No record is larger: the fixed texts of 9999 names of a megabyte each are not
// journaled as one record but are refused by the grid long before.
constexpr uint32_t kMaxRecord = 1u << 30;
constexpr int kMaxNodes = 9999;

// Tile encodings: every value 0, dense at 1, 2 or 4 bytes a value, or sparse (a
// 16-bit index and the value) at those widths.
enum : uint8_t { kZero = 0, kDense = 0x00, kSparse = 0x80 };

void put32(std::string& out, uint32_t v) {
    char b[4] = {char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    out.append(b, 4);
}
void put64(std::string& out, uint64_t v) {
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}
void putValue(std::string& out, int32_t v, int width) {
    const auto u = uint32_t(v);
    for (int i = 0; i < width; ++i) out.push_back(char(u >> (8 * i)));
}
// The length counts UTF-16 units, not bytes, so getString() doubles it; "abc" takes 4 + 6 bytes.
void putString(std::string& out, const QString& text) {
    put32(out, uint32_t(text.size()));
    out.append(reinterpret_cast<const char*>(text.utf16()), std::size_t(text.size()) * 2);
}

// Opens a record: its length is filled in and its checksum added by close().
std::size_t openRecord(std::string& out, JournalRecord type) {
    const std::size_t start = out.size();
    put32(out, 0);
    out.push_back(char(type));
    return start;
}
// start is what openRecord() returned. The length leaves out its own four bytes but counts the
// type, and the checksum covers length, type and payload. A Size record has length 5 and takes 13
// bytes in all.
void closeRecord(std::string& out, std::size_t start) {
    const auto length = uint32_t(out.size() - start - 4);
    for (int i = 0; i < 4; ++i) out[start + std::size_t(i)] = char(length >> (8 * i));
    put32(out, Crc32c(out.data() + start, out.size() - start));
}

// The fewest bytes that hold both ends in two's complement: -128 to 127 take one, 128 already
// takes two.
int widthFor(int32_t low, int32_t high) {
    if (low >= -128 && high <= 127) return 1;
    if (low >= -32768 && high <= 32767) return 2;
    return 4;
}

// Reading a record's payload, each step checking that the bytes are there.
class Payload {
public:
    Payload(const char* data, std::size_t size) : p_(data), end_(data + size) {}
    bool has(std::size_t n) const { return std::size_t(end_ - p_) >= n; }
    bool atEnd() const { return p_ == end_; }
    bool get32(uint32_t& v) {
        if (!has(4)) return false;
        v = uint32_t(uint8_t(p_[0])) | uint32_t(uint8_t(p_[1])) << 8 |
            uint32_t(uint8_t(p_[2])) << 16 | uint32_t(uint8_t(p_[3])) << 24;
        p_ += 4;
        return true;
    }
    bool get64(uint64_t& v) {
        uint32_t low, high;
        if (!get32(low) || !get32(high)) return false;
        v = uint64_t(high) << 32 | low;
        return true;
    }
    bool get8(uint8_t& v) {
        if (!has(1)) return false;
        v = uint8_t(*p_++);
        return true;
    }
    bool getValue(int32_t& v, int width) {
        if (!has(std::size_t(width))) return false;
        uint32_t u = 0;
        for (int i = 0; i < width; ++i) u |= uint32_t(uint8_t(p_[i])) << (8 * i);
        p_ += width;
        // Sign-extended from its width.
        const int shift = 32 - 8 * width;
        // With width 1 the shift is 24: byte 0xFF becomes 0xFF000000 and comes back as -1. A width
        // of 0 would shift by 32, so decodeTile() rules it out first.
        v = int32_t(u << shift) >> shift;
        return true;
    }
    bool getString(QString& text) {
        uint32_t length;
        // The check precedes resize(), so a false length reserves no memory.
        if (!get32(length) || !has(std::size_t(length) * 2)) return false;
        text.resize(qsizetype(length));
        std::memcpy(text.data(), p_, std::size_t(length) * 2);
        p_ += std::size_t(length) * 2;
        return true;
    }

private:
    const char* p_;
    const char* end_;
};

// Buffered reading of the input.
class Reader {
public:
    explicit Reader(JournalInput& input) : input_(input) {}
    // Exactly n bytes, or false at the end of the input.
    bool read(char* out, std::size_t n) {
        while (n > 0) {
            // Refilled only when used up, so a record may span several buffers; the vector's size
            // is cut to what the input gave.
            if (pos_ == buffer_.size()) {
                buffer_.resize(1 << 18);
                const std::size_t got = input_.read(buffer_.data(), buffer_.size());
                buffer_.resize(got);
                pos_ = 0;
                if (got == 0) return false;
            }
            const std::size_t take = std::min(n, buffer_.size() - pos_);
            std::memcpy(out, buffer_.data() + pos_, take);
            pos_ += take;
            out += take;
            n -= take;
        }
        return true;
    }
    // n bytes appended to out, which grows only as the bytes come: a damaged length
    // asks for no more memory than the file holds.
    bool append(std::vector<char>& out, std::size_t n) {
        while (n > 0) {
            const std::size_t part = std::min<std::size_t>(n, 1 << 20);
            const std::size_t at = out.size();
            out.resize(at + part);
            if (!read(out.data() + at, part)) return false;
            n -= part;
        }
        return true;
    }
    // Whether any byte is left.
    bool atEnd() {
        if (pos_ < buffer_.size()) return false;
        // The bytes fetched here stay in the buffer for the next read(), so asking loses nothing.
        // This tells a journal that ends between records from one cut inside a record.
        buffer_.resize(1 << 18);
        const std::size_t got = input_.read(buffer_.data(), buffer_.size());
        buffer_.resize(got);
        pos_ = 0;
        return got == 0;
    }

private:
    JournalInput& input_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
};

// Decodes the payload of a Tile record into tile, which the scan reuses, so values and texts are
// reset here. False means the payload breaks a rule; tile may then be half filled and must not be
// used.
bool decodeTile(Payload& in, int nodes, TileCells& tile) {
    uint32_t col, row;
    uint8_t encoding;
    if (!in.get32(col) || !in.get32(row) || !in.get8(encoding)) return false;
    const int tiles = TilesAlong(nodes);
    if (col >= uint32_t(tiles) || row >= uint32_t(tiles)) return false;
    tile.tileCol = int(col);
    tile.tileRow = int(row);
    // The last tile of a row or column is cut to the grid: 100 nodes give two tiles a side, 64 and
    // 36 cells long.
    tile.width = std::min(kJournalTile, nodes - int(col) * kJournalTile);
    tile.height = std::min(kJournalTile, nodes - int(row) * kJournalTile);
    const std::size_t cells = std::size_t(tile.width) * std::size_t(tile.height);
    tile.values.assign(cells, 0);
    // The low seven bits hold the width, the top bit marks the sparse form: 0x82 is sparse with
    // two-byte values. kZero has width 0, so it is tested before the width is.
    const int width = encoding & 0x7F;
    if (encoding == kZero) {
    } else if (width != 1 && width != 2 && width != 4) {
        return false;
    } else if (encoding & kSparse) {
        uint32_t count;
        if (!in.get32(count) || count > cells) return false;
        uint32_t previous = 0;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t index = 0;
            uint8_t low, high;
            if (!in.get8(low) || !in.get8(high)) return false;
            index = uint32_t(low) | uint32_t(high) << 8;
            // Indexes must rise strictly, so no cell is given twice; the first has no predecessor
            // to compare with. Cells not named keep the 0 from assign().
            if (index >= cells || (i > 0 && index <= previous)) return false;
            if (!in.getValue(tile.values[index], width)) return false;
            previous = index;
        }
    } else {
        for (std::size_t i = 0; i < cells; ++i)
            if (!in.getValue(tile.values[i], width)) return false;
    }
    uint32_t texts;
    if (!in.get32(texts) || texts > cells) return false;
    tile.texts.clear();
    for (uint32_t i = 0; i < texts; ++i) {
        uint32_t index;
        QString text;
        if (!in.get32(index) || index >= cells || (i > 0 && index <= tile.texts.back().first) ||
            !in.getString(text))
            return false;
        tile.texts.emplace_back(index, std::move(text));
    }
    // Bytes left over make the record invalid too.
    return in.atEnd();
}

}  // namespace

// The view shrinks from the front, so successive calls walk through the bytes and an empty view
// gives 0. The bytes are not owned and must outlive this object.
std::size_t JournalBytes::read(char* buffer, std::size_t size) {
    const std::size_t take = std::min(size, bytes_.size());
    std::memcpy(buffer, bytes_.data(), take);
    bytes_.remove_prefix(take);
    return take;
}

std::size_t FixedTextCount(int nodes) {
    const std::size_t n = std::size_t(nodes);
    // Two rows across all n + 2 columns, then two columns down the n rows below them; 3 nodes have
    // 10 + 6 = 16 texts.
    return 2 * (n + 2) + 2 * n;
}

void AppendHeader(std::string& out, const JournalOwner& owner) {
    const std::size_t start = out.size();
    out.append(kMagic, 8);
    put32(out, kVersion);
    std::string boot = owner.bootId.substr(0, kBootIdLength);
    // Padded with spaces to the fixed 32 bytes; ScanJournal() strips them again. A longer id is
    // cut.
    boot.resize(kBootIdLength, ' ');
    out += boot;
    put32(out, owner.pid);
    put64(out, owner.startTime);
    put32(out, Crc32c(out.data() + start, out.size() - start));
}

void AppendSize(std::string& out, int nodes) {
    const std::size_t start = openRecord(out, JournalRecord::Size);
    put32(out, uint32_t(nodes));
    closeRecord(out, start);
}

void AppendFixed(std::string& out, const std::vector<QString>& texts) {
    const std::size_t start = openRecord(out, JournalRecord::Fixed);
    put32(out, uint32_t(texts.size()));
    for (const QString& text : texts) putString(out, text);
    closeRecord(out, start);
}

void AppendTile(std::string& out, const TileCells& tile) {
    const std::size_t start = openRecord(out, JournalRecord::Tile);
    put32(out, uint32_t(tile.tileCol));
    put32(out, uint32_t(tile.tileRow));
    int32_t low = 0, high = 0;
    std::size_t nonZero = 0;
    for (const int32_t v : tile.values) {
        low = std::min(low, v);
        high = std::max(high, v);
        nonZero += v != 0;
    }
    const int width = widthFor(low, high);
    const std::size_t dense = tile.values.size() * std::size_t(width);
    // The sparse form costs 4 bytes for the count and 2 + width for each value that is not 0. A
    // full tile with one-byte values takes 4096 bytes dense; 1363 non-zero values take 4093 sparse
    // and win, 1364 take 4096 and stay dense.
    const std::size_t sparse = 4 + nonZero * std::size_t(2 + width);
    if (nonZero == 0) {
        out.push_back(char(kZero));
    } else if (sparse < dense) {
        out.push_back(char(kSparse | width));
        put32(out, uint32_t(nonZero));
        for (std::size_t i = 0; i < tile.values.size(); ++i) {
            if (tile.values[i] == 0) continue;
            // Two bytes are enough for the index, as a full tile has 4096 cells. decodeTile()
            // relies on the ascending order this loop gives.
            out.push_back(char(i));
            out.push_back(char(i >> 8));
            putValue(out, tile.values[i], width);
        }
    } else {
        out.push_back(char(kDense | width));
        // Little-endian bytes of each value, written in place.
        const std::size_t at = out.size();
        out.resize(at + dense);
        auto* p = reinterpret_cast<unsigned char*>(out.data() + at);
        const int32_t* v = tile.values.data();
        const std::size_t count = tile.values.size();
        if (width == 1) {
            for (std::size_t i = 0; i < count; ++i) p[i] = static_cast<unsigned char>(v[i]);
        } else if (width == 2) {
            for (std::size_t i = 0; i < count; ++i) {
                const auto u = uint32_t(v[i]);
                p[2 * i] = static_cast<unsigned char>(u);
                p[2 * i + 1] = static_cast<unsigned char>(u >> 8);
            }
        } else {
            for (std::size_t i = 0; i < count; ++i) {
                const auto u = uint32_t(v[i]);
                for (int b = 0; b < 4; ++b)
                    p[4 * i + std::size_t(b)] = static_cast<unsigned char>(u >> (8 * b));
            }
        }
    }
    put32(out, uint32_t(tile.texts.size()));
    for (const auto& [index, text] : tile.texts) {
        put32(out, index);
        putString(out, text);
    }
    closeRecord(out, start);
}

void AppendMode(std::string& out, bool undirected) {
    const std::size_t start = openRecord(out, JournalRecord::Mode);
    out.push_back(undirected ? 1 : 0);
    closeRecord(out, start);
}

void AppendCommit(std::string& out, uint64_t batch, int64_t msecs) {
    const std::size_t start = openRecord(out, JournalRecord::Commit);
    put64(out, batch);
    put64(out, uint64_t(msecs));
    closeRecord(out, start);
}

// Stops at the first record that is cut, fails its checksum or breaks a rule, and marks the scan
// damaged; what was counted before stays. A bad header returns at once with headerValid false.
// stopAt is compared only between records, so a record that begins before it is read whole.
JournalScan ScanJournal(JournalInput& input, JournalSink* sink, uint64_t stopAt) {
    JournalScan scan;
    Reader reader(input);
    char header[kHeaderBytes];
    if (!reader.read(header, kHeaderBytes) || std::memcmp(header, kMagic, 8) != 0) return scan;
    // The gets on the header need no check: its 60 bytes are already there, the last 16 being
    // process id, start time and checksum.
    Payload h(header + 8, kHeaderBytes - 8);
    uint32_t version, pid, crc;
    uint64_t startTime;
    (void)h.get32(version);
    const std::string boot(header + 12, kBootIdLength);
    Payload rest(header + 12 + kBootIdLength, 16);
    (void)rest.get32(pid);
    (void)rest.get64(startTime);
    (void)rest.get32(crc);
    if (version != kVersion || crc != Crc32c(header, kHeaderBytes - 4)) return scan;
    scan.headerValid = true;
    scan.owner = {boot.substr(0, boot.find_last_not_of(' ') + 1), pid, startTime};

    uint64_t offset = kHeaderBytes;
    int nodes = 0;  // none until a Size record
    std::vector<char> record;
    TileCells tile;
    while (offset < stopAt) {
        // An end here, between two records, is a clean one; from the next read on, missing bytes
        // count as damage.
        if (reader.atEnd()) break;
        char lengthBytes[4];
        if (!reader.read(lengthBytes, 4)) {
            scan.damaged = true;
            break;
        }
        Payload l(lengthBytes, 4);
        uint32_t length;
        (void)l.get32(length);
        // The length counts the type, so a written record never has 0, and length - 1 below cannot
        // wrap around.
        if (length == 0 || length > kMaxRecord) {
            scan.damaged = true;
            break;
        }
        record.assign(lengthBytes, lengthBytes + 4);
        if (!reader.append(record, std::size_t(length) + 4)) {
            scan.damaged = true;
            break;
        }
        Payload c(record.data() + 4 + length, 4);
        uint32_t sum;
        (void)c.get32(sum);
        if (sum != Crc32c(record.data(), 4 + std::size_t(length))) {
            scan.damaged = true;
            break;
        }
        const auto type = JournalRecord(uint8_t(record[4]));
        Payload in(record.data() + 5, length - 1);
        bool valid = true;
        switch (type) {
            case JournalRecord::Size: {
                uint32_t n;
                valid = in.get32(n) && n >= 1 && n <= uint32_t(kMaxNodes) && in.atEnd();
                if (valid) {
                    nodes = int(n);
                    if (sink) sink->size(nodes);
                }
                break;
            }
            case JournalRecord::Fixed: {
                uint32_t count;
                valid = nodes > 0 && in.get32(count) && count == FixedTextCount(nodes);
                std::vector<QString> texts;
                // Sized only after the count has matched the node count, so there are at most
                // 40000 texts.
                if (valid) texts.resize(count);
                for (uint32_t i = 0; valid && i < count; ++i) valid = in.getString(texts[i]);
                valid = valid && in.atEnd();
                if (valid && sink) sink->fixed(std::move(texts));
                break;
            }
            case JournalRecord::Tile:
                valid = nodes > 0 && decodeTile(in, nodes, tile);
                if (valid && sink) sink->tile(tile);
                break;
            case JournalRecord::Mode: {
                uint8_t on;
                valid = in.get8(on) && on <= 1 && in.atEnd();
                if (valid && sink) sink->mode(on == 1);
                break;
            }
            case JournalRecord::Commit: {
                uint64_t batch, time;
                valid = nodes > 0 && in.get64(batch) && in.get64(time) && in.atEnd();
                if (valid) {
                    ++scan.commits;
                    // offset is still the record's start, so this is the position just after the
                    // Commit. A later scan given it as stopAt replays nothing beyond this batch.
                    scan.committedBytes = offset + record.size();
                    scan.lastCommitTime = int64_t(time);
                }
                break;
            }
            default:
                // An unknown type counts as damage even when its checksum is right.
                valid = false;
        }
        if (!valid) {
            scan.damaged = true;
            break;
        }
        offset += record.size();
    }
    return scan;
}
