/*
 * Cuts a stream of bytes into CSV records and a record into fields, inside one buffer that is
 * refilled as needed. next() finds where a record ends and leaves a view of it in record_, which
 * points into the buffer; findSeparator() and fields() then work on that view, so a separator
 * other than ";" has to be set before fields() is called. A refill may move the bytes, which is
 * why views end with the following next(). buffered() and resume() let another reader take over
 * the rest and hand back what it left.
 */
#include "exchange/CsvReader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "exchange/ByteSource.h"
#include "exchange/ForeignText.h"
#include "exchange/FormatError.h"

namespace {

constexpr std::size_t kBlockSize = std::size_t(1) << 20;

const char* find(const char* from, const char* to, char ch) {
    return static_cast<const char*>(std::memchr(from, ch, std::size_t(to - from)));
}

}  // namespace

CsvReader::CsvReader(ByteSource& source) : source_(source), buffer_(kBlockSize) {}

CsvReader::~CsvReader() = default;

const char* CsvReader::nextLineEnd(const char* p, const char* stop) {
    // A record with many quotes looks for the line end after each of them: the one
    // found last still answers while it lies ahead, so each byte is looked at once.
    const char* base = buffer_.data();
    const auto at = std::size_t(p - base);
    // If a search from offset 0 found the LF at 50, a call at 20 is answered with 50 without a
    // scan, while a call at 51 searches afresh. A remembered miss (lineEnd_ == end_) counts only
    // while stop is still the end of the bytes read.
    if (lineEndKnown_ && at >= lineEndFrom_ && at <= lineEnd_ &&
        (lineEnd_ < end_ || std::size_t(stop - base) == end_))
        return lineEnd_ < end_ ? base + lineEnd_ : nullptr;
    const char* lf = find(p, stop, '\n');
    lineEndKnown_ = true;
    lineEndFrom_ = at;
    lineEnd_ = lf ? std::size_t(lf - base) : std::size_t(stop - base);
    return lf;
}

void CsvReader::readMore() {
    // A remembered miss stops being true once bytes are added behind it, and offsets may shift in
    // makeRoom.
    lineEndKnown_ = false;
    // The member is emptied before the throw, so the error comes once and does not repeat on a
    // later call.
    if (failure_) std::rethrow_exception(std::exchange(failure_, nullptr));
    buffer_.makeRoom(begin_, end_);
    const std::size_t got = source_.read(buffer_.data() + end_, buffer_.capacity() - end_);
    if (got == 0)
        ended_ = true;
    else
        end_ += got;
}

bool CsvReader::next() {
    for (;;) {
        // The record's end: the first LF outside quotes. scanned counts the bytes
        // after begin_ already looked at, so a refill goes on where it stopped.
        std::size_t scanned = 0;
        bool inQuotes = false;
        bool quoted = false;
        int innerLines = 0;
        int quoteLine = 0;  // of the quote last opened
        std::size_t length = 0;
        bool found = false;
        for (;;) {
            // The byte-order mark can be told only from three bytes, and a read may bring fewer;
            // so this reads on until they are there or the data ends.
            if (!started_ && end_ - begin_ < 3 && !ended_) {
                readMore();
                continue;
            }
            if (!started_) {
                started_ = true;
                if (end_ - begin_ >= 3 &&
                    std::memcmp(buffer_.data() + begin_, "\xEF\xBB\xBF", 3) == 0) {
                    begin_ += 3;
                    byteOrderMark_ = true;
                }
            }
            const char* base = buffer_.data() + begin_;
            const char* const stop = buffer_.data() + end_;
            const char* p = base + scanned;
            while (p < stop) {
                if (!inQuotes) {
                    const char* lf = nextLineEnd(p, stop);
                    const char* q = find(p, lf ? lf : stop, '"');
                    if (!q) {
                        p = lf ? lf : stop;
                        if (lf) found = true;
                        break;
                    }
                    quoted = inQuotes = true;
                    quoteLine = nextLine_ + innerLines;
                    p = q + 1;
                } else {
                    const char* q = find(p, stop, '"');
                    const char* upTo = q ? q : stop;
                    innerLines += int(std::count(p, upTo, '\n'));
                    if (!q) {
                        p = stop;
                        break;
                    }
                    // A doubled quote needs no case of its own here: its first half closes, its
                    // second opens again at once, and no LF can stand between them.
                    inQuotes = false;
                    p = q + 1;
                }
            }
            scanned = std::size_t(p - base);
            if (ended_ && inQuotes)
                ThrowFormatError(
                    QStringLiteral("Das Anführungszeichen in Zeile %1 wird nie geschlossen")
                        .arg(quoteLine));
            // Data that ends without an LF still gives its last record.
            if (found || ended_) {
                length = scanned;
                break;
            }
            readMore();
        }
        // No LF and no bytes means the data is used up. An empty line also has length 0, but found
        // is set for it, and it is skipped below.
        if (!found && length == 0) return false;
        const char* start = buffer_.data() + begin_;
        begin_ += length + (found ? 1 : 0);
        lineNumber_ = nextLine_;
        nextLine_ += 1 + innerLines;
        std::size_t kept = length;
        if (kept > 0 && start[kept - 1] == '\r') --kept;
        if (kept == 0) continue;
        record_ = std::string_view(start, kept);
        plain_ = !quoted;
        validUtf8_ = validUtf8_ && IsValidUtf8(record_);
        return true;
    }
}

// Needs a record from next(): the stretch starts at its first byte and includes its line end,
// although begin_ already lies behind that.
std::string_view CsvReader::buffered() const {
    const char* const end = buffer_.data() + end_;
    return std::string_view(record_.data(), std::size_t(end - record_.data()));
}

// bytes must not lie in this reader's own buffer, since memcpy allows no overlap. With ended set,
// next() reads no more, so failure can surface only when ended is false. The separator,
// byteOrderMark_ and validUtf8_ keep their values.
void CsvReader::resume(std::string_view bytes, int line, bool ended, std::exception_ptr failure) {
    begin_ = end_ = 0;
    buffer_.reserve(bytes.size());
    if (!bytes.empty()) std::memcpy(buffer_.data(), bytes.data(), bytes.size());
    end_ = bytes.size();
    lineEndKnown_ = false;
    started_ = true;
    ended_ = ended;
    failure_ = std::move(failure);
    nextLine_ = line;
    record_ = {};
    plain_ = true;
}

// For "a;b",c the semicolon lies between quotes and is passed over, so the answer is the comma.
char CsvReader::findSeparator() const {
    bool inQuotes = false;
    for (const char ch : record_) {
        if (ch == '"') inQuotes = !inQuotes;
        if (inQuotes) continue;
        if (ch == ';' || ch == '\t' || ch == ',') return ch;
    }
    return ';';
}

const std::vector<std::string_view>& CsvReader::fields(std::size_t limit) {
    fields_.clear();
    truncated_ = false;
    const char* p = record_.data();
    const char* const end = p + record_.size();
    if (plain_) {
        for (;;) {
            const char* sep = find(p, end, separator_);
            // With limit 2, a;b;c gives a and b and sets truncated_; a;b leaves the loop after b
            // and does not. A separator at the very end yields one more, empty field.
            if (fields_.size() == limit) {
                truncated_ = true;
                break;
            }
            fields_.emplace_back(p, std::size_t((sep ? sep : end) - p));
            if (!sep) break;
            p = sep + 1;
        }
        return fields_;
    }
    // The unquoted texts are never longer than the record, so the views into
    // unquoted_ stay valid while it fills.
    unquoted_.clear();
    unquoted_.reserve(record_.size());
    for (;;) {
        if (fields_.size() == limit) {
            truncated_ = true;
            break;
        }
        const std::size_t from = unquoted_.size();
        bool inQuotes = p != end && *p == '"';
        if (inQuotes) ++p;
        while (p != end) {
            const char ch = *p;
            if (inQuotes) {
                if (ch == '"') {
                    // "a""b";c becomes a"b and c: the doubled quote adds one and the field goes
                    // on, the lone one after b ends the quoted part.
                    if (p + 1 != end && p[1] == '"') {
                        unquoted_.push_back('"');
                        p += 2;
                        continue;
                    }
                    inQuotes = false;
                    ++p;
                    continue;
                }
            } else if (ch == separator_) {
                break;
            }
            unquoted_.push_back(ch);
            ++p;
        }
        fields_.emplace_back(unquoted_.data() + from, unquoted_.size() - from);
        if (p == end) break;
        ++p;  // the separator
    }
    return fields_;
}
