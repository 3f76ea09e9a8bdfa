#include "textfiles/ParallelLines.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <vector>

#include "document/WeightMatrix.h"
#include "document/WorkerPool.h"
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
    if (sequential() ||
        (!WorkerPool::ChunkingForced() && std::size_t(count) * lineRoom < kPieceBytes * 2)) {
        for (int i = 0; i < count; ++i) {
            char* out = file.reserve(lineRoom);
            file.advance(format(i, out));
        }
        return;
    }
    struct Piece {
        std::unique_ptr<char[]> bytes;
        std::size_t capacity = 0;
        std::size_t used = 0;
        int first = 0, end = 0;  // its lines
    };
    // While one set of pieces is formatted, the one before is written.
    std::vector<Piece> sets[2];
    const int linesPerChunk =
        int(std::clamp<std::size_t>(WorkerPool::ChunkBytes() / lineRoom, 1, std::size_t(count)));
    const std::size_t pieces =
        piecesFor(std::size_t(linesPerChunk) * lineRoom, std::size_t(linesPerChunk), kPieceBytes);
    const auto writeSet = [&file](std::vector<Piece>& set) {
        for (Piece& piece : set) {
            if (piece.used > 0) file.writeThrough({piece.bytes.get(), piece.used});
            piece.used = 0;
        }
    };
    int k = 0;
    for (int first = 0; first < count; first += linesPerChunk, ++k) {
        const int end = std::min(count, first + linesPerChunk);
        std::vector<Piece>& set = sets[k % 2];
        std::vector<Piece>& previous = sets[(k + 1) % 2];
        const std::size_t used = std::min<std::size_t>(pieces, std::size_t(end - first));
        set.resize(std::max(set.size(), used));
        for (std::size_t p = 0; p < set.size(); ++p) {
            Piece& piece = set[p];
            piece.first = p < used ? first + int(std::size_t(end - first) * p / used) : end;
            piece.end = p < used ? first + int(std::size_t(end - first) * (p + 1) / used) : end;
            const std::size_t room = std::size_t(piece.end - piece.first) * lineRoom;
            if (piece.capacity < room) {
                piece.bytes = std::make_unique_for_overwrite<char[]>(room);
                piece.capacity = room;
            }
        }
        WorkerPool::ForEach(
            set.size(),
            [&set, &format](std::size_t p) {
                Piece& piece = set[p];
                char* const start = piece.bytes.get();
                char* out = start;
                for (int i = piece.first; i < piece.end; ++i) out = format(i, out);
                piece.used = std::size_t(out - start);
            },
            [&] { writeSet(previous); });
    }
    writeSet(sets[(k + 1) % 2]);
}
