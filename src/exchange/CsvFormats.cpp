#include "exchange/CsvFormats.h"

#include <sys/mman.h>

#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <unordered_set>

#include "document/GraphDocument.h"
#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "document/WorkerPool.h"
#include "exchange/ByteSource.h"
#include "exchange/CsvReader.h"
#include "exchange/EdgeCollector.h"
#include "exchange/ForeignText.h"
#include "exchange/ForeignWeight.h"
#include "exchange/FormatError.h"
#include "exchange/MatrixBody.h"
#include "textfiles/GrowingBuffer.h"
#include "textfiles/ParallelLines.h"
#include "textfiles/SafeFileWriter.h"

namespace {

constexpr char kSeparator = ';';

// Below this an edge list is read on the calling thread alone: starting and
// waking helpers would cost more than they save.
constexpr uint64_t kParallelEdgeBytes = uint64_t(1) << 20;

// Enough fields of a header for the columns of any table.
constexpr std::size_t kHeaderFields = std::size_t(kMaxNodes) + 2;

[[noreturn]] void throwWrongCount(int line, int got, int n) {
    ThrowFormatError(
        QStringLiteral("Zeile %1 enthält %2 statt %3 Werte").arg(line).arg(got).arg(n));
}

bool isInteger(std::string_view text) {
    return TryStrToInt(text).has_value();
}

// The weights of a row whose text holds no quote, straight from the record: the
// name field first when there is one. Only the weights that are not 0 go to
// store(column, weight), in column order: the zeros that fill nearly every row of
// a sparse matrix are passed over four fields at a time, and an integer, or a
// decimal whose fraction is only zeros, is read here; any other field takes the
// full rules of ForeignWeight.
template <class Store>
void readPlainRow(std::string_view raw, char sep, int line, bool nameColumn, Store store, int n,
                  std::string_view* name) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    if (nameColumn) {
        const char* s = static_cast<const char*>(std::memchr(p, sep, std::size_t(end - p)));
        *name = std::string_view(p, std::size_t((s ? s : end) - p));
        if (!s) throwWrongCount(line, 0, n);
        p = s + 1;
    }
    const char zeroFields[8] = {'0', sep, '0', sep, '0', sep, '0', sep};
    uint64_t fourZeros;
    std::memcpy(&fourZeros, zeroFields, sizeof fourZeros);
    int c = 0;
    for (;;) {
        while (end - p >= 8 && n - c >= 4) {
            uint64_t word;
            std::memcpy(&word, p, sizeof word);
            if (word != fourZeros) break;
            p += 8;
            c += 4;
        }
        int32_t value;
        const char* s = ReadPlainDecimal(p, end, &value);
        if (s && s != end && *s == '.') {
            do ++s;
            while (s != end && *s == '0');
        }
        if (!s || (s != end && *s != sep)) {
            s = static_cast<const char*>(std::memchr(p, sep, std::size_t(end - p)));
            if (!s) s = end;
            const std::string_view field(p, std::size_t(s - p));
            value = field.empty() ? 0 : ForeignWeightInLine(field, line);
        }
        if (c == n) {
            int count = c + 1;
            for (const char* q = s; q != end; ++q) count += *q == sep;
            throwWrongCount(line, count, n);
        }
        if (value != 0) store(c, value);
        ++c;
        if (s == end) break;
        p = s + 1;
    }
    if (c != n) throwWrongCount(line, c, n);
}

template <class Store>
void readFieldRow(const std::vector<std::string_view>& fields, bool truncated, int line,
                  bool nameColumn, Store store, int n, std::string_view* name) {
    const std::size_t first = nameColumn ? 1 : 0;
    if (nameColumn && !fields.empty()) *name = fields[0];
    const int count = int(fields.size() - std::min(first, fields.size()));
    if (count != n || truncated) throwWrongCount(line, count + int(truncated), n);
    for (int c = 0; c < n; ++c) {
        const std::string_view field = fields[first + std::size_t(c)];
        const int32_t value = field.empty() ? 0 : ForeignWeightInLine(field, line);
        if (value != 0) store(c, value);
    }
}

// The weights of a large matrix are written all over from several threads at
// once: in pages of 2 MB where the system has them, so that a few hundred faults
// take the place of a hundred thousand. On one or two threads small pages stay:
// the system clears each fresh large page in its fault, and when it has to find
// them first, so few threads waiting for all of them often take longer than the
// small faults do.
void preferLargePages(WeightMatrix& weights) {
#ifdef MADV_HUGEPAGE
    if (WorkerPool::WorkerCount() <= 2) return;
    constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
    const auto begin = reinterpret_cast<std::uintptr_t>(weights.data());
    const std::uintptr_t end = begin + weights.cellCount() * sizeof(int32_t);
    const std::uintptr_t first = (begin + kLarge - 1) & ~(kLarge - 1);
    if (end > first + kLarge)
        madvise(reinterpret_cast<void*>(first), (end - first) & ~(kLarge - 1), MADV_HUGEPAGE);
#else
    (void)weights;
#endif
}

// Where the rows of a CSV matrix go: into the matrix, whose cells start out zero,
// or, for a sparse graph, each row's weights that are not 0 as its edges. The
// rows are read side by side in parts, each part's rows one after the other on
// one thread, the parts of one step in file order. Each part's edges gather in a
// list of its own, its room taken here beforehand, as much as the largest part
// of the step before held: lists that grow on many threads at once make their
// heaps wait for each other. Edges take twice a cell's bytes: once they hold a
// quarter of the cells, the rows go into the matrix after all, the edges so far
// with them, so that a dense file takes little more memory than its matrix.
class MatrixRowStore {
public:
    // n rows into matrix, made here, or first into edges.
    MatrixRowStore(int n, WeightMatrix& matrix, GraphStorage storage) : n_(n), matrix_(matrix) {
        if (storage == GraphStorage::Dense) makeMatrix();
    }

    int size() const { return n_; }
    bool sparse() const { return weights_ == nullptr; }

    // read(store) with the store of row r, in part `part` of the present step.
    template <class Read>
    void read(std::size_t part, int r, Read&& read) {
        if (weights_) {
            int32_t* const row = weights_->row(r);
            read([row](int c, int32_t weight) { row[c] = weight; });
            return;
        }
        std::vector<SparseEdge>& edges = parts_[part];
        read([&edges, r](int c, int32_t weight) {
            edges.push_back({uint16_t(r), uint16_t(c), weight});
        });
    }

    // Before a step of `parts` parts.
    void startStep(std::size_t parts) {
        if (weights_) return;
        parts_.resize(parts);
        for (std::vector<SparseEdge>& part : parts_) part.reserve(largestPart_ + largestPart_ / 4);
    }
    // After the step: its parts' edges follow those before, in order.
    void endStep() {
        if (weights_) return;
        for (std::vector<SparseEdge>& part : parts_) {
            largestPart_ = std::max(largestPart_, part.size());
            edgeCount_ += part.size();
            if (!part.empty()) steps_.push_back(std::move(part));
            part = {};
        }
        if (edgeCount_ <= std::size_t(n_) * std::size_t(n_) / 4) return;
        makeMatrix();
        for (std::vector<SparseEdge>& step : steps_) {
            for (const SparseEdge& e : step) weights_->row(e.source)[e.target] = e.weight;
            step = {};
        }
        steps_ = {};
        parts_ = {};
    }

    // The parts' edges one after the other, copied and freed side by side on the
    // pool: on one thread this took some 15 ms at 10^6 edges, between the reading
    // and the writing, with every other thread idle.
    SparseGraph takeGraph() {
        std::vector<std::size_t> starts(steps_.size() + 1, 0);
        for (std::size_t k = 0; k < steps_.size(); ++k)
            starts[k + 1] = starts[k] + steps_[k].size();
        std::vector<SparseEdge> edges(starts.back());
        WorkerPool::ForEach(steps_.size(), [&](std::size_t k) {
            std::copy(steps_[k].begin(), steps_[k].end(),
                      edges.begin() + std::ptrdiff_t(starts[k]));
            steps_[k] = {};
        });
        steps_ = {};
        return SparseGraph::fromRows(n_, std::move(edges));
    }

private:
    void makeMatrix() {
        matrix_ = WeightMatrix::zeroed(n_);
        preferLargePages(matrix_);
        weights_ = &matrix_;
    }

    int n_;
    WeightMatrix& matrix_;
    WeightMatrix* weights_ = nullptr;             // &matrix_ once the rows go there
    std::vector<std::vector<SparseEdge>> parts_;  // of the present step
    std::vector<std::vector<SparseEdge>> steps_;  // the parts before, in row order
    std::size_t largestPart_ = 0;
    std::size_t edgeCount_ = 0;
};

[[noreturn]] void throwTooManyRows(int line, int n) {
    ThrowFormatError(QStringLiteral("Zeile %1: die Matrix hat nur %2 Zeilen").arg(line).arg(n));
}

// The records of a CSV file that hold no quote, from the reader's present one on:
// the bytes are read in slabs of whole lines, and the worker pool takes each slab
// in ranges that start at a line: first each range's lines, rows, quotes and text
// are counted, then each range's records are parsed by the caller's tasks, while
// other tasks read the next slab's bytes in pieces, each at its place in the
// file, so that no one thread copies the whole file. At a slab with a quote, whose
// lines may then run on inside a field, the CSV reader takes over again.
class PlainSlabs {
public:
    PlainSlabs(ByteSource& source, CsvReader& csv) : source_(source), csv_(csv) {}

    // Lines [begin, end) of a slab, and what they hold.
    struct Range {
        std::size_t begin;
        std::size_t end;
        int firstLine = 0;
        int firstRow = 0;
        int lines = 0;
        int rows = 0;
        bool quote = false;
        bool validUtf8 = true;
    };

    // Reads the records as long as they hold no quote; false once they are all
    // read, true when the reader is to go on from a slab with a quote. For each
    // slab, start(ranges) comes first, here; then parse(i, text, range) for each of
    // its ranges on the pool, while the pool reads the file's bytes of the next
    // slab in pieces, each at its place in the file; then settle(ranges), here,
    // before an error of the slab's reading is thrown and before the next slab's
    // ranges are parsed.
    bool read(const std::function<void(std::size_t ranges)>& start,
              const std::function<void(std::size_t i, const char* text, const Range& range)>& parse,
              const std::function<void(std::size_t ranges)>& settle) {
        // From the present record on, the file is read anew, at its places.
        fileAt_ = source_.position() - csv_.buffered().size();
        Slab* current = &slabs_[0];
        Slab* next = &slabs_[1];
        prepare(*current, {});
        WorkerPool::ForEach(current->pieces.size(),
                            [&](std::size_t i) { readPiece(*current, current->pieces[i]); });
        finish(*current);
        count(*current, csv_.lineNumber());
        for (;;) {
            if (std::any_of(current->ranges.begin(), current->ranges.end(),
                            [](const Range& r) { return r.quote; })) {
                // The reader takes over at the slab's first line.
                if (!sourceEnded_ && !current->failure) source_.seek(fileAt_);
                csv_.resume(std::string_view(current->block.data(), current->size),
                            current->firstLine, sourceEnded_, current->failure);
                return true;
            }
            const bool last = current->ended || current->failure;
            if (!last) prepare(*next, tailOf(*current));
            const std::size_t parsed = current->ranges.size();
            if (start) start(parsed);
            WorkerPool::ForEach(parsed + (last ? 0 : next->pieces.size()), [&](std::size_t i) {
                if (i < parsed)
                    parse(i, current->block.data(), current->ranges[i]);
                else
                    readPiece(*next, next->pieces[i - parsed]);
            });
            if (settle) settle(parsed);
            int lines = 0;
            for (const Range& range : current->ranges) {
                rowCount_ += range.rows;
                lines += range.lines;
                validUtf8_ = validUtf8_ && range.validUtf8;
            }
            if (current->failure) std::rethrow_exception(current->failure);
            if (last) return false;
            finish(*next);
            count(*next, current->firstLine + lines);
            std::swap(current, next);
        }
    }

    // The rows, the records that are not empty, of the slabs parsed.
    int rows() const { return rowCount_; }
    // Whether the text the slabs held is valid UTF-8; the reader answers for the rest.
    bool validUtf8() const { return validUtf8_; }

    // Calls each(record) for the lines of bytes, the record without its line end;
    // stops when it gives false.
    template <typename Each>
    static void forEachLine(std::string_view bytes, Each each) {
        const char* p = bytes.data();
        const char* const end = p + bytes.size();
        while (p != end) {
            const char* lf = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
            const char* stop = lf ? lf : end;
            std::size_t kept = std::size_t(stop - p);
            if (kept > 0 && p[kept - 1] == '\r') --kept;
            if (!each(std::string_view(p, kept))) return;
            p = lf ? lf + 1 : end;
        }
    }

private:
    // Bytes of the file a task reads into a slab.
    struct Piece {
        std::size_t at;  // in the slab
        std::size_t want;
        std::size_t got = 0;
        std::exception_ptr failure;
    };
    struct Slab {
        GrowingBuffer block;
        std::size_t size = 0;   // bytes held
        std::size_t lines = 0;  // the bytes of whole lines among them
        int firstLine = 0;
        bool ended = false;          // the data ends with this slab
        std::exception_ptr failure;  // of the read after the bytes held
        uint64_t fileAt = 0;         // where its pieces start in the file
        std::vector<Piece> pieces;
        std::vector<Range> ranges;
    };

    static std::string_view tailOf(const Slab& slab) {
        return std::string_view(slab.block.data() + slab.lines, slab.size - slab.lines);
    }

    // Gives the slab tail, the bytes after the last slab's lines, and pieces of
    // the file's next chunk to read.
    void prepare(Slab& slab, std::string_view tail) {
        const std::size_t chunk = std::max<std::size_t>(WorkerPool::ChunkBytes(), 1);
        slab.size = 0;
        slab.failure = nullptr;
        slab.pieces.clear();
        slab.fileAt = fileAt_;
        try {
            slab.block.reserve(tail.size() + chunk);
            if (!tail.empty()) std::memcpy(slab.block.data(), tail.data(), tail.size());
            slab.size = tail.size();
            if (sourceEnded_) return;
            // As many pieces as the bytes the file is likely to have left are
            // worth: a small file is read in one. Forced chunks try pieces of a
            // byte or two too.
            const std::size_t least = WorkerPool::ChunkingForced() ? 1 : kLeastBytes;
            const uint64_t left =
                source_.sizeWhenOpened() > fileAt_ ? source_.sizeWhenOpened() - fileAt_ : 0;
            const std::size_t likely =
                WorkerPool::ChunkingForced() ? chunk : std::size_t(std::min<uint64_t>(chunk, left));
            const std::size_t parts =
                std::clamp<std::size_t>(likely / least, 1, std::size_t(WorkerPool::WorkerCount()));
            for (std::size_t i = 0; i < parts; ++i) {
                const std::size_t begin = chunk * i / parts;
                const std::size_t end = chunk * (i + 1) / parts;
                slab.pieces.push_back({slab.size + begin, end - begin, 0, nullptr});
            }
        } catch (...) {
            slab.failure = std::current_exception();
        }
    }

    void readPiece(Slab& slab, Piece& piece) {
        const uint64_t fileAt = slab.fileAt + (piece.at - slab.pieces.front().at);
        try {
            while (piece.got < piece.want) {
                const std::size_t got = source_.readAt(slab.block.data() + piece.at + piece.got,
                                                       piece.want - piece.got, fileAt + piece.got);
                if (got == 0) break;
                piece.got += got;
            }
        } catch (...) {
            piece.failure = std::current_exception();
        }
    }

    // The slab's bytes as its pieces read them, up to a failure or the file's end;
    // then more, here, until they hold a line end. An error of the source stays
    // with the slab, for after its lines.
    void finish(Slab& slab) {
        if (!slab.pieces.empty()) {
            for (const Piece& piece : slab.pieces) {
                slab.size += piece.got;
                fileAt_ += piece.got;
                if (piece.got < piece.want) {
                    // Bytes after a short piece would stand at the wrong place.
                    if (piece.failure)
                        slab.failure = piece.failure;
                    else
                        sourceEnded_ = true;
                    break;
                }
            }
        }
        std::size_t searched = 0;  // bytes known to hold no LF
        bool haveLine = false;
        const std::size_t chunk = std::max<std::size_t>(WorkerPool::ChunkBytes(), 1);
        try {
            while (!slab.failure) {
                haveLine = std::memchr(slab.block.data() + searched, '\n', slab.size - searched);
                searched = slab.size;
                if (haveLine) break;
                if (sourceEnded_) break;
                // A line longer than the chunk: each read as long as what the block
                // holds, so that the block doubles as it grows.
                const std::size_t want = std::max(chunk, slab.size);
                if (slab.block.capacity() < slab.size + want)
                    slab.block.reserve(std::max(slab.size + want, slab.block.capacity() * 2));
                const std::size_t got =
                    source_.readAt(slab.block.data() + slab.size, want, fileAt_);
                fileAt_ += got;
                sourceEnded_ = got == 0;
                slab.size += got;
            }
        } catch (...) {
            slab.failure = std::current_exception();
        }
        // Lines run to the last LF; at the end of the data the last one may lack it.
        slab.ended = !haveLine && !slab.failure;
        slab.lines = slab.size;
        if (!slab.ended) {
            while (slab.lines > 0 && slab.block.data()[slab.lines - 1] != '\n') --slab.lines;
        }
    }

    // Cuts the slab's lines into ranges and counts what each holds; then the line
    // and row each range starts with.
    void count(Slab& slab, int firstLine) {
        slab.firstLine = firstLine;
        const char* const text = slab.block.data();
        const std::size_t size = slab.lines;
        // Forced chunks try ranges of a line or two too.
        const std::size_t least = WorkerPool::ChunkingForced() ? 1 : kLeastBytes;
        const std::size_t parts =
            std::clamp<std::size_t>(size / least, 1, std::size_t(WorkerPool::WorkerCount()) * 4);
        slab.ranges.clear();
        std::size_t begin = 0;
        for (std::size_t i = 1; i <= parts && begin < size; ++i) {
            std::size_t end = size * i / parts;
            if (end < begin) end = begin;
            if (end < size && end > 0 && text[end - 1] != '\n') {
                const void* lf = std::memchr(text + end, '\n', size - end);
                end = lf ? std::size_t(static_cast<const char*>(lf) - text) + 1 : size;
            }
            if (end > begin) slab.ranges.push_back({begin, end});
            begin = end;
        }
        WorkerPool::ForEach(slab.ranges.size(), [&](std::size_t i) {
            Range& range = slab.ranges[i];
            const std::string_view bytes(text + range.begin, range.end - range.begin);
            range.quote = bytes.find('"') != std::string_view::npos;
            range.validUtf8 = IsValidUtf8(bytes);
            forEachLine(bytes, [&](std::string_view record) {
                ++range.lines;
                range.rows += !record.empty();
                return true;
            });
        });
        int line = slab.firstLine;
        int row = rowCount_;
        for (Range& range : slab.ranges) {
            range.firstLine = line;
            range.firstRow = row;
            line += range.lines;
            row += range.rows;
        }
    }

    // Below this a range of lines, or a piece of the file to read, is not worth a
    // task of its own: the lines of a few megabytes keep to a few threads.
    static constexpr std::size_t kLeastBytes = std::size_t(256) << 10;

    ByteSource& source_;
    CsvReader& csv_;
    Slab slabs_[2];
    uint64_t fileAt_ = 0;  // where the next bytes of the file stand
    bool sourceEnded_ = false;
    bool validUtf8_ = true;
    int rowCount_ = 0;
};

// The matrix rows of a CSV file. As long as the file holds no quote, they come in
// slabs, each range's rows parsed into their rows of the weights (and their
// names). A slab with a quote goes back to the CSV reader, record by record: while
// the pool parses the rows of one chunk, the reader gathers the next.
// Either way errors come as when each row is parsed as it comes: the first faulty
// row's, and an error of the reading (a row too many, a failed read) only after
// every row before it.
class MatrixRows {
public:
    MatrixRows(ByteSource& source, CsvReader& csv, bool nameColumn, MatrixRowStore& weights,
               std::vector<std::string>* names)
        : csv_(csv),
          sep_(csv.separator()),
          nameColumn_(nameColumn),
          weights_(weights),
          names_(names),
          slabs_(source, csv) {}

    // Reads the rows from the reader's present record on; returns how many.
    int read() {
        if (csv_.plain()) {
            const bool more =
                slabs_.read([this](std::size_t ranges) { weights_.startStep(ranges); },
                            [this](std::size_t i, const char* text, const Range& range) {
                                parseRange(i, text, range);
                            },
                            [this](std::size_t) { weights_.endStep(); });
            rowCount_ = slabs_.rows();
            if (!more) return rowCount_;
            more_ = csv_.next();
        }
        Chunk* parsing = &chunks_[0];
        Chunk* gathering = &chunks_[1];
        gather(*parsing);
        while (!parsing->rows.empty()) {
            weights_.startStep(parsing->rows.size());
            WorkerPool::ForEach(
                parsing->rows.size(), [&](std::size_t i) { parse(*parsing, parsing->rows[i], i); },
                [&] { gather(*gathering); });
            weights_.endStep();
            std::swap(parsing, gathering);
        }
        if (failure_) std::rethrow_exception(failure_);
        return rowCount_;
    }

    // Whether the text the slabs held is valid UTF-8; the reader answers for the rest.
    bool validUtf8() const { return slabs_.validUtf8(); }

private:
    using Range = PlainSlabs::Range;

    void parseRange(std::size_t part, const char* text, const Range& range) {
        const int n = weights_.size();
        if (range.firstRow > n) return;  // a range before ends with a row too many
        int line = range.firstLine;
        int index = range.firstRow;
        PlainSlabs::forEachLine(std::string_view(text + range.begin, range.end - range.begin),
                                [&](std::string_view record) {
                                    if (!record.empty()) {
                                        if (index == n) throwTooManyRows(line, n);
                                        std::string_view name;
                                        weights_.read(part, index, [&](auto store) {
                                            readPlainRow(record, sep_, line, nameColumn_, store, n,
                                                         &name);
                                        });
                                        if (names_) (*names_)[std::size_t(index)] = name;
                                        ++index;
                                    }
                                    ++line;
                                    return true;
                                });
    }
    struct Row {
        std::size_t start;  // in the chunk's text, when the record holds no quote
        std::size_t size;
        int line;
        int index;
        bool plain;
        // The fields of a record with quotes, without them.
        std::vector<std::string> fields;
        bool truncated = false;
    };
    struct Chunk {
        std::string text;  // of the records without quotes
        std::vector<Row> rows;
        std::size_t bytes = 0;
    };

    void gather(Chunk& chunk) {
        chunk.text.clear();
        chunk.rows.clear();
        chunk.bytes = 0;
        try {
            const int n = weights_.size();
            while (more_ && chunk.bytes < WorkerPool::ChunkBytes()) {
                if (rowCount_ == n) throwTooManyRows(csv_.lineNumber(), n);
                Row row{chunk.text.size(), 0, csv_.lineNumber(), rowCount_, csv_.plain(), {}};
                if (row.plain) {
                    row.size = csv_.raw().size();
                    chunk.text.append(csv_.raw());
                } else {
                    const std::vector<std::string_view>& fields = csv_.fields(std::size_t(n) + 1);
                    row.fields.assign(fields.begin(), fields.end());
                    row.truncated = csv_.truncated();
                }
                chunk.bytes += csv_.raw().size();
                chunk.rows.push_back(std::move(row));
                ++rowCount_;
                more_ = csv_.next();
            }
        } catch (...) {
            failure_ = std::current_exception();
            more_ = false;
        }
    }

    void parse(const Chunk& chunk, const Row& row, std::size_t part) {
        std::string_view name;
        weights_.read(part, row.index, [&](auto store) {
            if (row.plain) {
                readPlainRow(std::string_view(chunk.text).substr(row.start, row.size), sep_,
                             row.line, nameColumn_, store, weights_.size(), &name);
            } else {
                const std::vector<std::string_view> fields(row.fields.begin(), row.fields.end());
                readFieldRow(fields, row.truncated, row.line, nameColumn_, store, weights_.size(),
                             &name);
            }
        });
        if (names_) (*names_)[std::size_t(row.index)] = name;
    }

    CsvReader& csv_;
    const char sep_;
    const bool nameColumn_;
    MatrixRowStore& weights_;
    std::vector<std::string>* const names_;
    PlainSlabs slabs_;
    Chunk chunks_[2];
    bool more_ = true;
    int rowCount_ = 0;
    std::exception_ptr failure_;
};

// How a CSV file's text is read: UTF-8 when it begins with the byte-order mark or
// is valid UTF-8 throughout, else Windows-1252, what spreadsheets on Windows write.
struct TextReading {
    bool utf8 = true;
};

// validBesides: whether the text that others read past the reader is valid UTF-8.
TextReading textReadingOf(const CsvReader& csv, bool validBesides) {
    return {csv.byteOrderMark() || (csv.validUtf8() && validBesides)};
}

// The names as the file has them, into the code page by the file's text reading.
std::vector<std::string> namesOf(std::vector<std::string> texts, TextReading reading,
                                 ImportNotes& notes) {
    if (!reading.utf8) {
        notes.encoding = QStringLiteral("Windows-1252");
        return texts;  // the code page holds them byte for byte
    }
    for (std::string& text : texts) text = NameFromUtf8(text, notes);
    return texts;
}

// Whether field is the column name, in any case, blanks around it ignored.
bool isColumn(std::string_view field, std::string_view name) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (field.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char ch = field[i];
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        if (ch != name[i]) return false;
    }
    return true;
}

// Each field of the header; the first of a name counts.
void findColumn(const std::vector<std::string_view>& fields, std::string_view name,
                std::optional<std::size_t>* column) {
    for (std::size_t i = 0; i < fields.size() && !*column; ++i)
        if (isColumn(fields[i], name)) *column = i;
}

constexpr std::string_view kUndirected = "undirected";

// Where the edge list's fields stand; a column that is not there is -1.
struct EdgeColumns {
    std::size_t source = 0;
    std::size_t target = 1;
    std::size_t weight = 2;
    std::size_t type = std::size_t(-1);
    std::size_t nodes() const { return std::max(source, target) + 1; }
    std::size_t used() const {
        std::size_t used = nodes();
        for (const std::size_t column : {weight, type})
            if (column != std::size_t(-1)) used = std::max(used, column + 1);
        return used;
    }
};

// One line of the edge list, parsed: its fields as the columns name them.
struct EdgeFields {
    std::string_view source;
    std::string_view target;
    int32_t weight;
    bool undirected;
};

EdgeFields parseEdge(const std::vector<std::string_view>& fields, const EdgeColumns& columns,
                     int line) {
    if (fields.size() < columns.nodes())
        ThrowFormatError(
            QStringLiteral("Zeile %1 nennt nicht Quelle und Ziel einer Kante").arg(line));
    const std::string_view weightText =
        columns.weight < fields.size() ? fields[columns.weight] : std::string_view();
    const int32_t weight = weightText.empty() ? 1 : ForeignWeightInLine(weightText, line);
    const bool undirected =
        columns.type < fields.size() && isColumn(fields[columns.type], kUndirected);
    return {fields[columns.source], fields[columns.target], weight, undirected};
}

void addEdge(EdgeCollector& edges, int s, int t, const EdgeFields& edge) {
    edges.add(s, t, edge.weight);
    if (edge.undirected && s != t) edges.add(t, s, edge.weight);
}

// The edge list's rows on the worker pool, as the matrix's: in plain slabs as long
// as the file holds no quote, each range of lines parsed as a piece; from a slab
// with a quote on in chunks of records: while the pool parses the rows of one
// chunk in pieces, the reader gathers the next. A piece looks up the nodes the
// collector knows, and names the ones new to it by ids of its own; after the
// pool, the pieces' own ids become the collector's row by row in file order, so
// that the nodes, their order, their first lines and the first error come as
// from one pass over the rows. Nearly every node turns up in the first rows: the
// later pieces find their nodes known and merge by copying their edges.
class EdgeRows {
public:
    EdgeRows(ByteSource& source, CsvReader& csv, const EdgeColumns& columns, EdgeCollector& edges)
        : source_(source),
          csv_(csv),
          separator_(csv.separator()),
          columns_(columns),
          edges_(edges) {}

    // From the reader's present record on.
    void read() {
        if (csv_.plain()) {
            PlainSlabs slabs(source_, csv_);
            std::vector<Piece> pieces;
            bool reserved = false;
            const bool more = slabs.read(
                [&](std::size_t ranges) {
                    pieces.resize(ranges);
                    for (Piece& piece : pieces) piece.clear();
                },
                [&](std::size_t i, const char* text, const PlainSlabs::Range& range) {
                    parseRange(text, range, pieces[i]);
                },
                [&](std::size_t ranges) {
                    if (!reserved) reserveFor(pieces.data(), ranges);
                    reserved = true;
                    merge(pieces.data(), ranges);
                });
            validUtf8_ = slabs.validUtf8();
            if (!more) return;
            more_ = csv_.next();
        }
        Chunk* parsing = &chunks_[0];
        Chunk* gathering = &chunks_[1];
        gather(*parsing);
        while (!parsing->rows.empty()) {
            cut(*parsing);
            WorkerPool::ForEach(
                parsing->pieces.size(), [&](std::size_t i) { parse(*parsing, parsing->pieces[i]); },
                [&] { gather(*gathering); });
            merge(parsing->pieces.data(), parsing->pieces.size());
            std::swap(parsing, gathering);
        }
        if (failure_) std::rethrow_exception(failure_);
    }

    // Whether the text the slabs held is valid UTF-8; the reader answers for the rest.
    bool validUtf8() const { return validUtf8_; }

private:
    // A piece's own ids come after the collector's.
    static constexpr int kOwn = kMaxNodes;

    struct Row {
        uint32_t start;  // in the chunk's text
        uint32_t size;   // of a record without quotes; else its fields' index, quoted
        int line;
        bool plain;
    };
    // Each on cache lines of its own: the workers that fill two pieces side by
    // side do not take the lines from each other.
    struct alignas(64) Piece {
        std::size_t begin;  // rows of the chunk
        std::size_t end;
        // Per row its edge, or two for an undirected one, up to a failure; by the
        // collector's ids, or kOwn + the piece's own.
        std::vector<SparseEdge> edges;
        std::vector<std::string_view> ids;  // the piece's own
        std::vector<int> idLines;
        std::exception_ptr failure;  // of the row after the last edge
        std::size_t bytes = 0;       // of the lines, for a range

        void clear() {
            bytes = 0;
            edges.clear();
            ids.clear();
            idLines.clear();
            failure = nullptr;
        }
    };
    struct Chunk {
        std::string text;
        std::vector<Row> rows;
        std::vector<std::vector<std::string>> quoted;  // the fields of records with quotes
        std::size_t bytes = 0;                         // of the records
        std::vector<Piece> pieces;
    };

    void gather(Chunk& chunk) {
        chunk.text.clear();
        chunk.rows.clear();
        chunk.quoted.clear();
        chunk.bytes = 0;
        // The first chunks grow from an eighth of the full size.
        const std::size_t most =
            WorkerPool::ChunkingForced()
                ? WorkerPool::ChunkBytes()
                : std::max<std::size_t>(WorkerPool::ChunkBytes() >> std::min(3, 3 - gathered_), 1);
        gathered_ = std::min(gathered_ + 1, 3);
        try {
            chunk.text.reserve(most);
            // A record longer than a chunk has a chunk of its own.
            while (more_ && (chunk.rows.empty() || chunk.bytes + csv_.raw().size() <= most)) {
                chunk.bytes += csv_.raw().size();
                Row row{uint32_t(chunk.text.size()), 0, csv_.lineNumber(), csv_.plain()};
                if (row.plain) {
                    row.size = uint32_t(csv_.raw().size());
                    chunk.text.append(csv_.raw());
                } else {
                    const std::vector<std::string_view>& fields = csv_.fields(columns_.used());
                    row.size = uint32_t(chunk.quoted.size());
                    chunk.quoted.emplace_back(fields.begin(), fields.end());
                }
                chunk.rows.push_back(row);
                more_ = csv_.next();
            }
        } catch (...) {
            failure_ = std::current_exception();
            more_ = false;
        }
    }

    void cut(Chunk& chunk) {
        const std::size_t rows = chunk.rows.size();
        const std::size_t workers = std::size_t(WorkerPool::WorkerCount());
        // Forced small chunks go in pieces of a row or two, so that their order matters.
        const std::size_t count =
            WorkerPool::ChunkingForced()
                ? std::clamp<std::size_t>(rows, 1, workers * 2 + 1)
                : std::clamp<std::size_t>(chunk.bytes / kPieceBytes, 1, workers * 2);
        chunk.pieces.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Piece& piece = chunk.pieces[i];
            piece.begin = rows * i / count;
            piece.end = rows * (i + 1) / count;
            piece.clear();
        }
    }

    // Parses the records into the piece: records(take) gives take(fields, line) each
    // record in turn and stops when it returns false; at most `rows` of them.
    template <class Records>
    void parseRecords(Piece& piece, std::size_t rows, Records records) const {
        // The piece's own ids by open addressing, made when the first turns up: a
        // slot holds the own id + 1, 0 when free. No more than kMaxNodes + 1 of
        // them matter: that many already fail the file.
        std::vector<uint32_t> table;
        std::vector<uint32_t> hashes;
        std::size_t mask = 0;
        const auto own = [&](std::string_view id, uint32_t h, int line) {
            if (table.empty()) {
                const std::size_t most =
                    std::min<std::size_t>(2 * rows, std::size_t(kMaxNodes) + 1);
                std::size_t size = 16;
                while (size < 2 * most) size *= 2;
                table.assign(size, 0);
                hashes.assign(size, 0);
                mask = size - 1;
            }
            std::size_t slot = h & mask;
            for (; table[slot] != 0; slot = (slot + 1) & mask)
                if (hashes[slot] == h && piece.ids[table[slot] - 1] == id)
                    return kOwn + int(table[slot] - 1);
            if (piece.ids.size() > std::size_t(kMaxNodes)) return -1;
            piece.ids.push_back(id);
            piece.idLines.push_back(line);
            table[slot] = uint32_t(piece.ids.size());
            hashes[slot] = h;
            return kOwn + int(piece.ids.size()) - 1;
        };
        // Edge lists tend to repeat the source of the row before.
        std::string_view lastId;
        int lastIndex = -1;
        const auto index = [&](std::string_view id, int line) {
            if (lastIndex >= 0 && id == lastId) return lastIndex;
            const uint32_t h = IdHash(id);
            int found = edges_.find(id, h);
            if (found < 0) found = own(id, h, line);
            if (found >= 0) {
                lastId = id;
                lastIndex = found;
            }
            return found;
        };
        try {
            piece.edges.reserve(rows);
            records([&](const std::vector<std::string_view>& fields, int line) {
                const EdgeFields edge = parseEdge(fields, columns_, line);
                const int s = index(edge.source, line);
                const int t = index(edge.target, line);
                // More ids than a file may hold: the merge fails before this row.
                if (s < 0 || t < 0) return false;
                piece.edges.push_back({uint16_t(s), uint16_t(t), edge.weight});
                if (edge.undirected && s != t)
                    piece.edges.push_back({uint16_t(t), uint16_t(s), edge.weight});
                return true;
            });
        } catch (...) {
            piece.failure = std::current_exception();
        }
    }

    void parse(const Chunk& chunk, Piece& piece) const {
        parseRecords(piece, piece.end - piece.begin, [&](const auto& take) {
            std::vector<std::string_view> fields;
            for (std::size_t r = piece.begin; r < piece.end; ++r) {
                const Row& row = chunk.rows[r];
                fields.clear();
                if (row.plain) {
                    splitPlain(std::string_view(chunk.text).substr(row.start, row.size), fields);
                } else {
                    const std::vector<std::string>& quoted = chunk.quoted[row.size];
                    fields.assign(quoted.begin(), quoted.end());
                }
                if (!take(fields, row.line)) return;
            }
        });
    }

    void parseRange(const char* text, const PlainSlabs::Range& range, Piece& piece) const {
        piece.bytes = range.end - range.begin;
        parseRecords(piece, std::size_t(range.rows), [&](const auto& take) {
            std::vector<std::string_view> fields;
            int line = range.firstLine;
            PlainSlabs::forEachLine(std::string_view(text + range.begin, range.end - range.begin),
                                    [&](std::string_view record) {
                                        bool more = true;
                                        if (!record.empty()) {
                                            fields.clear();
                                            splitPlain(record, fields);
                                            more = take(fields, line);
                                        }
                                        ++line;
                                        return more;
                                    });
        });
    }

    // Room in the collector for as many edges as the first pieces let expect of the
    // whole file, so that its edges are neither copied as they grow nor spread
    // over fresh pages twice.
    void reserveFor(const Piece* pieces, std::size_t count) {
        std::size_t edges = 0, bytes = 0;
        for (const Piece& piece : std::span(pieces, count)) {
            edges += piece.edges.size();
            bytes += piece.bytes;
        }
        if (bytes == 0) return;
        const double expected = double(edges) * double(source_.sizeWhenOpened()) / double(bytes);
        edges_.reserve(std::size_t(std::min(expected * 1.05, double(uint32_t(-1)))));
    }

    // The pieces' edges into the collector, in order; the first failure thrown.
    void merge(Piece* pieces, std::size_t count) {
        std::vector<int> global;
        for (Piece& piece : std::span(pieces, count)) {
            if (piece.ids.empty()) {
                edges_.add(piece.edges.data(), piece.edges.size());
            } else {
                global.assign(piece.ids.size(), -1);
                const auto id = [&](int k) {
                    if (k < kOwn) return k;
                    int& g = global[std::size_t(k - kOwn)];
                    if (g < 0)
                        g = edges_.intern(piece.ids[std::size_t(k - kOwn)],
                                          piece.idLines[std::size_t(k - kOwn)]);
                    return g;
                };
                for (const SparseEdge& e : piece.edges) {
                    const int s = id(e.source);
                    const int t = id(e.target);
                    edges_.add(s, t, e.weight);
                }
            }
            if (piece.failure) std::rethrow_exception(piece.failure);
        }
    }

    // The fields of a record without quotes, as many as the columns use.
    void splitPlain(std::string_view raw, std::vector<std::string_view>& fields) const {
        const char sep = separator_;
        const std::size_t limit = columns_.used();
        std::size_t from = 0;
        while (fields.size() < limit) {
            const std::size_t at = raw.find(sep, from);
            fields.push_back(raw.substr(from, at == std::string_view::npos ? at : at - from));
            if (at == std::string_view::npos) break;
            from = at + 1;
        }
    }

    // Below this a piece is not worth a task of its own.
    static constexpr std::size_t kPieceBytes = std::size_t(64) << 10;

    ByteSource& source_;
    CsvReader& csv_;
    const char separator_;
    const EdgeColumns columns_;
    EdgeCollector& edges_;
    bool validUtf8_ = true;
    Chunk chunks_[2];
    int gathered_ = 0;  // chunks, up to the one of full size
    bool more_ = true;
    std::exception_ptr failure_;
};

}  // namespace

void WriteCsvMatrix(SafeFileWriter& file, const WeightRows& weights,
                    const std::vector<std::string>& names) {
    const int n = weights.size();
    // A name that is its own field is not copied, however long it is.
    std::vector<std::string> converted(names.size());
    std::vector<std::string_view> fields(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (IsOwnCsvField(names[k], kSeparator)) {
            fields[k] = names[k];
        } else {
            converted[k] = CsvNameField(names[k], kSeparator);
            fields[k] = converted[k];
        }
    }
    for (const std::string_view field : fields) {
        file.write(";");
        file.write(field);
    }
    file.write("\n");
    // The name, then ";" and eleven characters per value at most, then LF.
    std::size_t longestField = 0;
    for (const std::string_view field : fields) longestField = std::max(longestField, field.size());
    const std::size_t lineRoom = longestField + std::size_t(n) * 12 + 1;
    static_assert(kSeparator == ';');
    WriteLinesInParallel(file, n, lineRoom, [&](int r, char* out) {
        const std::string_view field = fields[std::size_t(r)];
        out = FormatMatrixRow(weights, r, true, std::copy(field.begin(), field.end(), out));
        *out++ = '\n';
        return out;
    });
}

ForeignGraph ReadCsvMatrix(ByteSource& source, GraphStorage storage) {
    std::vector<std::string> names;  // as the file has them
    bool defaultNames = false;
    ForeignGraph graph;
    TextReading reading;
    int n = 0;
    {
        CsvReader csv(source);
        if (!csv.next()) return ForeignGraph::incompatible();
        csv.setSeparator(csv.findSeparator());
        // One field more than the largest matrix can have with its corner.
        const std::size_t limit = std::size_t(kMaxNodes) + 2;
        const std::vector<std::string_view>& first = csv.fields(limit);
        if (csv.truncated()) return ForeignGraph::incompatible();
        const bool corner = first[0].empty();
        const bool nameRow = corner ||
                             std::any_of(first.begin() + 1, first.end(),
                                         [](std::string_view f) { return !isInteger(f); }) ||
                             (first.size() == 1 && !isInteger(first[0]));
        bool nameColumn = corner;
        bool haveRow = true;
        if (nameRow) {
            n = int(first.size()) - (corner ? 1 : 0);
            if (n < kMinNodes || n > kMaxNodes) return ForeignGraph::incompatible();
            names.assign(first.begin() + (corner ? 1 : 0), first.end());
            haveRow = csv.next();
            if (haveRow && !corner) {
                // A name column without the corner: a row of one field more than names.
                const std::vector<std::string_view>& row = csv.fields(std::size_t(n) + 2);
                nameColumn = int(row.size()) == n + 1;
            }
        } else {
            nameColumn = !isInteger(first[0]);
            n = int(first.size()) - (nameColumn ? 1 : 0);
            if (n < kMinNodes || n > kMaxNodes) return ForeignGraph::incompatible();
        }
        const bool namesFromColumn = !nameRow;
        defaultNames = namesFromColumn && !nameColumn;
        if (namesFromColumn && nameColumn) names.resize(std::size_t(n));

        MatrixRowStore store(n, graph.weights, storage);
        MatrixRows rows(source, csv, nameColumn, store,
                        namesFromColumn && nameColumn ? &names : nullptr);
        const int r = haveRow ? rows.read() : 0;
        if (r < n)
            ThrowFormatError(QStringLiteral("Die Matrix hat %1 statt %2 Zeilen").arg(r).arg(n));
        reading = textReadingOf(csv, rows.validUtf8());
        graph.storage = store.sparse() ? GraphStorage::Sparse : GraphStorage::Dense;
        if (store.sparse()) graph.edges = store.takeGraph();
    }
    graph.names = defaultNames ? DefaultNames(n) : namesOf(std::move(names), reading, graph.notes);
    return graph;
}

bool EdgesByNumber(const std::vector<std::string>& names) {
    std::unordered_set<std::string_view> seen;
    for (const std::string& name : names) {
        if (name.empty() || isInteger(name) || !seen.insert(name).second) return true;
    }
    return false;
}

EdgeListColumns EdgeListColumnsOf(const std::vector<std::string_view>& header) {
    EdgeListColumns columns;
    findColumn(header, "source", &columns.source);
    findColumn(header, "target", &columns.target);
    findColumn(header, "weight", &columns.weight);
    findColumn(header, "type", &columns.type);
    return columns;
}

bool IsCsvEdgeList(ByteSource& source) {
    CsvReader csv(source);
    if (!csv.next()) return false;
    csv.setSeparator(csv.findSeparator());
    const EdgeListColumns columns = EdgeListColumnsOf(csv.fields(kHeaderFields));
    return columns.source && columns.target;
}

void WriteCsvEdges(SafeFileWriter& file, const WeightRows& weights,
                   const std::vector<std::string>& names) {
    const int n = weights.size();
    std::vector<std::string> nodes;
    nodes.reserve(std::size_t(n));
    const bool byNumber = EdgesByNumber(names);
    for (int k = 0; k < n; ++k)
        nodes.push_back(byNumber ? IntToStr(k + 1)
                                 : CsvNameField(names[std::size_t(k)], kSeparator));
    // A symmetric matrix is an undirected graph: each pair once, marked so.
    const bool undirected = weights.isSymmetric();
    file.write(undirected ? "Source;Target;Weight;Type\n" : "Source;Target;Weight\n");
    const auto put = [&nodes, undirected](char* out, const std::string& source, int c,
                                          int32_t weight) {
        const std::string& target = nodes[std::size_t(c)];
        out = std::copy(source.begin(), source.end(), out);
        *out++ = kSeparator;
        out = std::copy(target.begin(), target.end(), out);
        *out++ = kSeparator;
        out = IntToChars(weight, out);
        if (undirected) out = std::copy_n(";Undirected", 11, out);
        *out++ = '\n';
        return out;
    };
    // Two names, two ";", the weight, ";Undirected" and LF.
    std::size_t longest = 0;
    for (const std::string& node : nodes) longest = std::max(longest, node.size());
    const std::size_t edgeRoom = 2 * longest + 26;
    // The edges of a row are a line of the parallel writer, unless names of many
    // megabytes would make that line's room too large: those go edge by edge.
    const std::size_t mostEdges = weights.mostInARow();
    constexpr std::size_t kMostLineRoom = std::size_t(32) << 20;
    if (mostEdges * edgeRoom <= kMostLineRoom) {
        WriteLinesInParallel(
            file, n, std::max<std::size_t>(mostEdges * edgeRoom, 1), [&](int r, char* out) {
                const std::string& source = nodes[std::size_t(r)];
                weights.forEach(r, undirected ? r : 0,
                                [&](int c, int32_t w) { out = put(out, source, c, w); });
                return out;
            });
        return;
    }
    for (int r = 0; r < n; ++r) {
        const std::string& source = nodes[std::size_t(r)];
        weights.forEach(r, undirected ? r : 0, [&](int c, int32_t weight) {
            const std::size_t target = nodes[std::size_t(c)].size();
            file.advance(put(file.reserve(source.size() + target + 26), source, c, weight));
        });
    }
}

ForeignGraph ReadCsvEdges(ByteSource& source, GraphStorage storage) {
    EdgeCollector edges(storage);
    TextReading reading;
    {
        CsvReader csv(source);
        if (!csv.next()) return ForeignGraph::incompatible();
        csv.setSeparator(csv.findSeparator());
        // Without a header: source, target and weight, in this order.
        EdgeColumns columns;
        bool haveRow = true;
        const EdgeListColumns named = EdgeListColumnsOf(csv.fields(kHeaderFields));
        if (named.source || named.target || named.weight) {
            if (!named.source || !named.target) {
                const QString missing = named.source ? QStringLiteral("keine Spalte „Target“")
                                        : named.target
                                            ? QStringLiteral("keine Spalte „Source“")
                                            : QStringLiteral("keine Spalten „Source“ und „Target“");
                ThrowFormatError(QStringLiteral("Zeile 1 der Kantenliste nennt %1").arg(missing));
            }
            columns.source = *named.source;
            columns.target = *named.target;
            columns.weight = named.weight.value_or(std::size_t(-1));
            columns.type = named.type.value_or(std::size_t(-1));
            haveRow = csv.next();
        }
        bool validUtf8 = true;  // of what the reader did not read itself
        try {
            if (!haveRow) {
            } else if ((WorkerPool::WorkerCount() > 1 &&
                        source.sizeWhenOpened() >= kParallelEdgeBytes) ||
                       WorkerPool::ChunkingForced()) {
                EdgeRows rows(source, csv, columns, edges);
                rows.read();
                validUtf8 = rows.validUtf8();
            } else {
                for (; haveRow; haveRow = csv.next()) {
                    const int line = csv.lineNumber();
                    const EdgeFields edge = parseEdge(csv.fields(columns.used()), columns, line);
                    const int s = edges.intern(edge.source, line);
                    const int t = edges.intern(edge.target, line);
                    addEdge(edges, s, t, edge);
                }
            }
        } catch (const EdgeCollector::TooManyNodes&) {
            return ForeignGraph::incompatible();
        }
        reading = textReadingOf(csv, validUtf8);
    }
    const int count = edges.idCount();
    if (count == 0) return ForeignGraph::incompatible();
    std::vector<int> position(static_cast<std::size_t>(count));
    bool byNumber = true;
    for (int i = 0; i < count && byNumber; ++i) byNumber = isInteger(edges.id(i));
    ForeignGraph graph;
    int n = count;
    if (byNumber) {
        // Numbered from 1, or from 0 when a node has the number 0.
        std::vector<int32_t> numbers(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) numbers[std::size_t(i)] = *TryStrToInt(edges.id(i));
        const auto lowest = std::min_element(numbers.begin(), numbers.end());
        if (*lowest < 0)
            ThrowFormatError(QStringLiteral("Knotennummer %1 in Zeile %2 ist negativ")
                                 .arg(*lowest)
                                 .arg(edges.firstLine(int(lowest - numbers.begin()))));
        const int32_t first = *lowest == 0 ? 0 : 1;
        n = 0;
        for (int i = 0; i < count; ++i) {
            const int32_t number = numbers[std::size_t(i)];
            if (number - first >= kMaxNodes) return ForeignGraph::incompatible();
            position[std::size_t(i)] = number - first;
            n = std::max(n, int(number - first) + 1);
        }
        if (first == 0) {
            for (int k = 0; k < n; ++k) graph.names.push_back(IntToStr(k));
        } else {
            graph.names = DefaultNames(n);
        }
    } else {
        std::vector<std::string> ids;
        ids.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            position[std::size_t(i)] = i;
            ids.push_back(edges.takeId(i));
        }
        graph.names = namesOf(std::move(ids), reading, graph.notes);
    }
    graph.storage = storage;
    if (storage == GraphStorage::Sparse)
        graph.edges = edges.buildSparse(n, position);
    else
        graph.weights = edges.build(n, position);
    return graph;
}
