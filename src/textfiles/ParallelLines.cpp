#include "textfiles/ParallelLines.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "document/WeightMatrix.h"
#include "document/WorkerPool.h"
#include "textfiles/GrowingBuffer.h"
#include "textfiles/LineReader.h"
#include "textfiles/SafeFileWriter.h"

namespace {

// Less than this per piece is not worth waking a thread for.
constexpr std::size_t kPieceBytes = std::size_t(64) << 10;
// Nor this when it is read: a body of a few megabytes keeps to a few threads.
constexpr std::size_t kReadPieceBytes = std::size_t(256) << 10;

bool sequential() {
    return WorkerPool::WorkerCount() == 1 && !WorkerPool::ChunkingForced();
}

// How many pieces of at least `least` bytes a chunk of `bytes` bytes and `items`
// lines is cut into.
std::size_t piecesFor(std::size_t bytes, std::size_t items, std::size_t least) {
    const std::size_t workers = std::size_t(WorkerPool::WorkerCount());
    // Forced small chunks still go in several pieces, so that their order matters.
    if (WorkerPool::ChunkingForced()) return std::clamp<std::size_t>(items, 1, workers * 2 + 1);
    return std::clamp<std::size_t>(std::min(bytes / least, items), 1, workers * 2);
}

}  // namespace

void ReadLinesInParallel(LineReader& file, int count, const LineParser& parse,
                         const std::function<void(int from, int to)>& forget) {
    if (sequential()) {
        for (int i = 0; i < count; ++i) {
            const std::string_view line = file.readLine();
            parse(line, file.lineNumber(), i);
        }
        return;
    }
    std::vector<std::string_view> lines;
    std::vector<std::size_t> starts;  // of the pieces, indexes into lines
    struct Failure {
        std::exception_ptr error;
        int line = 0;
    };
    std::vector<Failure> failures;
    for (int index = 0; index < count;) {
        if (file.atEnd()) {
            // Only empty lines are left.
            for (; index < count; ++index) {
                const std::string_view line = file.readLine();
                parse(line, file.lineNumber(), index);
            }
            return;
        }
        const int firstNumber = file.lineNumber() + 1;
        file.readLines(count - index, WorkerPool::ChunkBytes(), lines);
        std::size_t bytes = 0;
        for (const std::string_view line : lines) bytes += line.size() + 1;

        // Pieces of about equal bytes, each of whole lines.
        const std::size_t pieces = piecesFor(bytes, lines.size(), kReadPieceBytes);
        starts.assign(1, 0);
        std::size_t sum = 0;
        for (std::size_t j = 0; j < lines.size() && starts.size() < pieces; ++j) {
            sum += lines[j].size() + 1;
            if (sum * pieces >= bytes * starts.size()) starts.push_back(j + 1);
        }
        if (starts.back() != lines.size()) starts.push_back(lines.size());
        failures.assign(starts.size() - 1, Failure{});

        // While the pool parses these lines, the next ones are read.
        std::exception_ptr readError;
        std::function<void()> readAhead;
        if (index + int(lines.size()) < count)
            readAhead = [&] {
                try {
                    file.readAhead(WorkerPool::ChunkBytes());
                } catch (...) {
                    readError = std::current_exception();
                }
            };
        WorkerPool::ForEach(
            starts.size() - 1,
            [&](std::size_t p) {
                for (std::size_t j = starts[p]; j < starts[p + 1]; ++j) {
                    try {
                        parse(lines[j], firstNumber + int(j), index + int(j));
                    } catch (...) {
                        failures[p] = Failure{std::current_exception(), int(j)};
                        return;
                    }
                }
            },
            readAhead);
        for (const Failure& failure : failures) {
            if (!failure.error) continue;
            forget(index + failure.line + 1, index + int(lines.size()));
            std::rethrow_exception(failure.error);
        }
        if (readError) std::rethrow_exception(readError);
        index += int(lines.size());
    }
}

void ReadRowsInParallel(LineReader& file, WeightMatrix& weights,
                        void (*readRow)(std::string_view line, int lineNumber, int32_t* row,
                                        int n)) {
    const int n = weights.size();
    ReadLinesInParallel(
        file, n,
        [&weights, n, readRow](std::string_view line, int lineNumber, int r) {
            readRow(line, lineNumber, weights.row(r), n);
        },
        [&weights, n](int from, int to) {
            WorkerPool::FillCells(weights.row(from), std::size_t(to - from) * std::size_t(n), 0);
        });
}

void WriteLinesInParallel(SafeFileWriter& file, int count, std::size_t lineRoom,
                          const LineFormatter& format) {
    const auto formatHere = [&file, &format, lineRoom](int from, int to) {
        for (int i = from; i < to; ++i) {
            char* out = file.reserve(lineRoom);
            file.advance(format(i, out));
        }
    };
    if (sequential() ||
        (!WorkerPool::ChunkingForced() && std::size_t(count) * lineRoom < kPieceBytes * 2)) {
        formatHere(0, count);
        return;
    }
    // lineRoom is the most a line can take; the lines of a sparse matrix's list
    // take a few hundredths of it. So a chunk is as many lines as its bytes take by
    // what the lines before took, and a piece that grows to twice its share stops
    // early: its other lines are formatted as it is written, here. The pieces of a
    // set share one block, each its stretch of it.
    struct Piece {
        char* bytes = nullptr;
        std::size_t used = 0;
        int first = 0, end = 0;  // its lines
        int stop = 0;            // the first line it has not formatted
    };
    struct Set {
        GrowingBuffer block;
        std::vector<Piece> pieces;
    };
    // While one set of pieces is formatted, the one before is written.
    Set sets[2];
    const std::size_t chunkBytes = std::max<std::size_t>(WorkerPool::ChunkBytes(), 1);
    const auto writeSet = [&](Set& set) {
        for (Piece& piece : set.pieces) {
            if (piece.used > 0) file.writeThrough({piece.bytes, piece.used});
            piece.used = 0;
            formatHere(piece.stop, piece.end);
            piece.stop = piece.end;
        }
    };
    std::size_t perLine = lineRoom;  // bytes a line takes, by the lines so far
    int k = 0;
    for (int first = 0; first < count; ++k) {
        // A quarter of what is left at most, so that the writing of each chunk has
        // the formatting of the next beside it, but a piece for every worker.
        std::size_t target = chunkBytes;
        if (!WorkerPool::ChunkingForced())
            target = std::min(chunkBytes,
                              std::max(perLine * std::size_t(count - first) / 4,
                                       kPieceBytes * std::size_t(WorkerPool::WorkerCount())));
        const int lines =
            int(std::clamp<std::size_t>(target / perLine, 1, std::size_t(count - first)));
        const int end = first + lines;
        Set& set = sets[k % 2];
        Set& previous = sets[(k + 1) % 2];
        const std::size_t used =
            piecesFor(std::size_t(lines) * perLine, std::size_t(lines), kPieceBytes);
        // A piece's stretch, which its first line always fits.
        const std::size_t most = lineRoom + 2 * (target / used);
        if (set.block.capacity() < used * most) set.block.renew(used * most);
        set.pieces.resize(used);
        for (std::size_t p = 0; p < used; ++p) {
            Piece& piece = set.pieces[p];
            piece.bytes = set.block.data() + p * most;
            piece.first = first + int(std::size_t(lines) * p / used);
            piece.end = first + int(std::size_t(lines) * (p + 1) / used);
            piece.stop = piece.first;
        }
        WorkerPool::ForEach(
            used,
            [&set, &format, lineRoom, most](std::size_t p) {
                Piece& piece = set.pieces[p];
                char* out = piece.bytes;
                int i = piece.first;
                for (; i < piece.end &&
                       (out == piece.bytes || std::size_t(out - piece.bytes) + lineRoom <= most);
                     ++i)
                    out = format(i, out);
                piece.used = std::size_t(out - piece.bytes);
                piece.stop = i;
            },
            [&] { writeSet(previous); });
        std::size_t bytes = 0;
        int formatted = 0;
        for (const Piece& piece : set.pieces) {
            bytes += piece.used;
            formatted += piece.stop - piece.first;
        }
        if (formatted > 0) perLine = std::max<std::size_t>(1, bytes / std::size_t(formatted));
        first = end;
    }
    writeSet(sets[(k + 1) % 2]);
}
