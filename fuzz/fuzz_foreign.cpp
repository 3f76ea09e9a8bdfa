// The readers of other tools' files from arbitrary bytes; the first byte chooses
// the CSV matrix, the CSV edge list or GraphML. Every input either reads into a
// consistent graph or fails with one of the program's own errors; a graph read
// survives writing and reading again unchanged; GraphML's quick reader and Qt's
// XML reader agree on every file; the CSV files read the same in chunks of any
// size.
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
#include "exchange/ByteSource.h"
#include "exchange/ForeignFormats.h"
#include "exchange/GraphMl.h"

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
        const Outcome general = outcomeOf(fs, [] {
            ByteSource source(kPath.toStdString());
            return ReadGraphMlWithStreamReader(source);
        });
        require(outcome.graph.has_value() == general.graph.has_value(),
                "the quick and the general XML reader disagree on whether the file reads");
        if (outcome.graph)
            require(same(*outcome.graph, *general.graph), "the XML readers read different graphs");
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
