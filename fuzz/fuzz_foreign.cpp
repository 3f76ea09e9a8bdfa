// The readers of other tools' files from arbitrary bytes; the first byte chooses
// the CSV matrix, the CSV edge list or GraphML. Every input either reads into a
// consistent graph or fails with one of the program's own errors; a graph read
// survives writing and reading again unchanged; GraphML reads the same with its
// edges in parts on several workers as in order; the CSV files read the same in
// chunks of any size; each format reads into a sparse graph the same graph, or
// the same error, in chunks too, and every format and both exchange bodies are
// written from it in the same bytes as from the matrix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "MemoryFileSystem.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "document/WorkerPool.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"

namespace {

const QString kPath = QStringLiteral("Data/f");
const QString kCopy = QStringLiteral("Data/copy");

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

// Larger graphs cost the fuzzer matrix memory, not new paths: a CSV matrix of
// at most 300 columns, node numbers of at most three characters (999), GraphML
// of at most 8 KB.
bool affordable(ForeignFormat format, std::string_view file) {
    if (format == ForeignFormat::CsvMatrix) {
        const std::string_view line = file.substr(0, file.find('\n'));
        std::size_t fields = 1;
        for (const char ch : line) fields += ch == ';' || ch == ',' || ch == '\t';
        return fields <= 300;
    }
    if (format == ForeignFormat::CsvEdges) {
        std::size_t run = 0;
        for (const char ch : file) {
            const bool digit = (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') ||
                               (ch >= 'A' && ch <= 'F') || ch == 'x' || ch == 'X' || ch == '$';
            run = digit ? run + 1 : 0;
            if (run >= 4) return false;
        }
        return true;
    }
    return file.size() <= 8192;
}

struct Outcome {
    std::optional<ForeignGraph> graph;
    std::string error;
};

template <typename Read>
Outcome outcomeOf(MemoryFileSystem& fs, Read read) {
    Outcome outcome;
    try {
        outcome.graph = read();
    } catch (const KantrelError& e) {
        outcome.error = e.what();
        // The text goes into a box a person reads, whatever the file holds.
        require(std::strlen(e.what()) < 600, "error text too long for a box");
    }
    require(fs.openCount() == 0, "descriptor left open after reading");
    return outcome;
}

bool same(const ForeignGraph& a, const ForeignGraph& b) {
    return a.lengthCompatible == b.lengthCompatible && a.weights == b.weights && a.names == b.names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return -1;
    const ForeignFormat format = ForeignFormat(data[0] % 3);
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!affordable(format, file)) return -1;
    MemoryFileSystem fs;
    fs.files[kPath.toStdString()].assign(file);

    const Outcome outcome = outcomeOf(fs, [&] { return ReadForeignFile(kPath, format); });
    if (format == ForeignFormat::GraphMl) {
        // In order on one worker, and the edges in parts of one or a few edges on
        // several: the same graph, or the same error.
        WorkerPool::ScopedLimits inOrder(1, 0);
        const Outcome ordered =
            outcomeOf(fs, [] { return ReadForeignFile(kPath, ForeignFormat::GraphMl); });
        for (const std::size_t partBytes : {std::size_t(1), std::size_t(29)}) {
            WorkerPool::ScopedLimits limits(3, partBytes);
            const Outcome parts =
                outcomeOf(fs, [] { return ReadForeignFile(kPath, ForeignFormat::GraphMl); });
            require(parts.error == ordered.error, "the edges in parts fail otherwise");
            require(parts.graph.has_value() == ordered.graph.has_value() &&
                        (!parts.graph || same(*parts.graph, *ordered.graph)),
                    "the edges in parts read another graph");
        }
    }
    if (format != ForeignFormat::GraphMl) {
        // Rows read in chunks of a few bytes on several workers, and one by one.
        for (const std::size_t chunkBytes : {std::size_t(1), std::size_t(13)}) {
            WorkerPool::ScopedLimits limits(3, chunkBytes);
            const Outcome chunked = outcomeOf(fs, [&] { return ReadForeignFile(kPath, format); });
            require(chunked.error == outcome.error, "chunked reading fails otherwise");
            require(chunked.graph.has_value() == outcome.graph.has_value() &&
                        (!chunked.graph || same(*chunked.graph, *outcome.graph)),
                    "chunked reading reads another graph");
        }
    }
    for (const std::size_t chunkBytes : {std::size_t(0), std::size_t(1), std::size_t(13)}) {
        WorkerPool::ScopedLimits limits(chunkBytes == 0 ? 1 << 20 : 3, chunkBytes);
        const Outcome sparse =
            outcomeOf(fs, [&] { return ReadForeignFile(kPath, format, GraphStorage::Sparse); });
        require(sparse.error == outcome.error, "the sparse reading fails otherwise");
        require(sparse.graph.has_value() == outcome.graph.has_value() &&
                    (!sparse.graph ||
                     sparse.graph->lengthCompatible == outcome.graph->lengthCompatible),
                "the sparse reading fails otherwise");
        if (sparse.graph && sparse.graph->lengthCompatible) {
            const ForeignGraph& edges = *sparse.graph;
            // Only a CSV matrix may go into the matrix after all, once it is dense.
            const bool dense = edges.storage == GraphStorage::Dense;
            require(!dense || format == ForeignFormat::CsvMatrix,
                    "the sparse reading fills the matrix");
            require((dense ? edges.weights == outcome.graph->weights
                           : edges.edges.toMatrix() == outcome.graph->weights) &&
                        edges.names == outcome.graph->names,
                    "the sparse reading reads another graph");
            if (chunkBytes != 0 || dense) continue;
            const auto written = [&](const WeightRows& weights,
                                     const std::vector<std::string>& names, auto write) {
                write(weights, names);
                return fs.files[kCopy.toStdString()];
            };
            for (const ForeignFormat to : ForeignFormats()) {
                if (!ForeignInfo(to).canWrite()) continue;
                const auto write = [to](const WeightRows& weights,
                                        const std::vector<std::string>& names) {
                    WriteForeignFile(kCopy, to, weights, names);
                };
                require(written(edges.edges, edges.names, write) ==
                            written(outcome.graph->weights, outcome.graph->names, write),
                        "the sparse graph is written otherwise");
            }
            for (const BodyFormat body : {BodyFormat::FullMatrix, BodyFormat::SparseList}) {
                const auto write = [body](const WeightRows& weights,
                                          const std::vector<std::string>& names) {
                    WriteExchangeFile(kCopy, body, weights, names);
                };
                require(written(edges.edges, edges.names, write) ==
                            written(outcome.graph->weights, outcome.graph->names, write),
                        "the sparse graph is written otherwise to the exchange file");
            }
        }
    }
    if (!outcome.graph) return 0;
    const ForeignGraph& graph = *outcome.graph;
    if (!graph.lengthCompatible) {
        require(graph.weights.empty() && graph.names.empty(), "refused file yields a document");
        return 0;
    }
    const int n = graph.weights.size();
    require(n >= kMinNodes && n <= kMaxNodes, "count outside the range");
    require(graph.names.size() == std::size_t(n), "name count differs from the count");

    // The edge list leaves out nodes without edges; the matrix holds them all.
    const ForeignFormat again =
        format == ForeignFormat::CsvEdges ? ForeignFormat::CsvMatrix : format;
    WriteForeignFile(kCopy, again, graph.weights, graph.names);
    require(fs.openCount() == 0, "descriptor left open after writing");
    const ForeignGraph back = ReadForeignFile(kCopy, again);
    require(same(back, graph), "the graph written reads back differently");
    return 0;
}
