// The whole import of one exchange file from arbitrary bytes: header, either body,
// names. Every input either imports into a consistent document or fails with one
// of the program's own errors; an imported document survives export and import
// unchanged. The body read in small chunks on the worker pool gives exactly what
// the line-by-line reading gives, errors included; so does the list body read
// into a sparse graph, which writes the same bytes as the matrix.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <typeinfo>

#include "MemoryFileSystem.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "document/WorkerPool.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ExchangeHeader.h"
#include "textfiles/LineReader.h"

namespace {

// Larger headers cost the fuzzer matrix memory and time, not new paths.
constexpr int kAffordableNodes = 300;

const QString kPath = QStringLiteral("Data/f.txt");
const QString kCopy = QStringLiteral("Data/copy.txt");

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

void require(bool condition, const char* what) {
    if (!condition) fail(what);
}

// The node count of line 2 as the import reads it; none when it is no integer text.
std::optional<int32_t> peekNodeCount() {
    LineReader file(kPath.toStdString());
    IstMatrixDatei(file);
    try {
        return LaengeLesen(file);
    } catch (const EConvertError&) {
        return std::nullopt;
    }
}

bool hasLineBreaker(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (name.find_first_of("\r\x1a") != std::string::npos) return true;
    return false;
}

// An import's result, or its error's kind and text.
struct Outcome {
    std::string error;
    ImportedFile file;
};

Outcome importWith(int workers, std::size_t chunkBytes,
                   GraphStorage storage = GraphStorage::Dense) {
    WorkerPool::ScopedLimits limits(workers, chunkBytes);
    Outcome outcome;
    try {
        outcome.file = DateiLesen(kPath, storage);
        // A sparse graph is compared as the matrix it stands for.
        if (outcome.file.storage == GraphStorage::Sparse)
            outcome.file.weights = outcome.file.edges.toMatrix();
    } catch (const KantrelError& e) {
        outcome.error = std::string(typeid(e).name()) + ": " + e.what();
    }
    return outcome;
}

bool sameOutcome(const Outcome& a, const Outcome& b) {
    return a.error == b.error && a.file.lengthCompatible == b.file.lengthCompatible &&
           a.file.format == b.file.format && a.file.n == b.file.n &&
           a.file.weights == b.file.weights && a.file.names == b.file.names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MemoryFileSystem fs;
    fs.files[kPath.toStdString()].assign(reinterpret_cast<const char*>(data), size);

    const std::optional<int32_t> count = peekNodeCount();
    if (count && *count > kAffordableNodes && *count <= kMaxNodes) return -1;

    {
        // Chunks of 1 to 64 bytes, the size taken from the input's last byte.
        const std::size_t chunkBytes = size == 0 ? 1 : 1 + data[size - 1] % 64;
        const Outcome lineByLine = importWith(1, 0);
        require(sameOutcome(importWith(3, chunkBytes), lineByLine),
                "chunked reading differs from reading line by line");
        const Outcome sparse = importWith(3, chunkBytes, GraphStorage::Sparse);
        require(sameOutcome(sparse, lineByLine), "the list body read as edges differs");
        if (sparse.error.empty() && sparse.file.storage == GraphStorage::Sparse) {
            WriteExchangeFile(kCopy, BodyFormat::SparseList, lineByLine.file.weights,
                              lineByLine.file.names);
            const std::string fromMatrix = fs.files[kCopy.toStdString()];
            WriteExchangeFile(kCopy, BodyFormat::SparseList, sparse.file.edges, sparse.file.names);
            require(fs.files[kCopy.toStdString()] == fromMatrix,
                    "the sparse graph is written otherwise");
        }
    }

    ImportedFile result;
    try {
        result = DateiLesen(kPath);
    } catch (const KantrelError& e) {
        require(fs.openCount() == 0, "descriptor left open after a failed import");
        // The text goes into a box a person reads, whatever the file holds.
        require(std::strlen(e.what()) < 400, "error text too long for a box");
        return 0;
    }
    // Any other exception leaves this function and is reported as a crash.
    require(fs.openCount() == 0, "descriptor left open after an import");
    require(count && *count == result.n, "node count differs from line 2");
    const char tag = size >= 4 ? char(data[3]) : 0;
    const bool matrixTag = tag == 'M' && std::find(data, data + 4, '\r') == data + 4 &&
                           std::find(data, data + 4, '\x1a') == data + 4;
    require((result.format == BodyFormat::FullMatrix) == matrixTag,
            "body format differs from line 1");
    if (!result.lengthCompatible) {
        require(result.n < kMinNodes || result.n > kMaxNodes, "accepted count refused");
        require(result.weights.empty() && result.names.empty(), "refused file yields a document");
        return 0;
    }
    require(result.n >= kMinNodes && result.n <= kAffordableNodes, "count outside the range");
    require(result.weights.size() == result.n, "matrix size differs from the count");
    require(result.weights.cellCount() == std::size_t(result.n) * std::size_t(result.n),
            "matrix is not square");
    require(result.names.size() == std::size_t(result.n), "name count differs from the count");

    // CR and Ctrl-Z cannot stand in a name line; default names past 204 hold them.
    if (hasLineBreaker(result.names)) return 0;
    WriteExchangeFile(kCopy, result.format, result.weights, result.names);
    require(fs.openCount() == 0, "descriptor left open after an export");
    require(fs.files.size() == 2, "export left a stray file");
    const ImportedFile again = DateiLesen(kCopy);
    require(again.lengthCompatible && again.n == result.n, "exported count differs");
    require(again.format == result.format, "exported format differs");
    require(again.weights == result.weights, "exported weights differ");
    require(again.names == result.names, "exported names differ");
    return 0;
}
