// The files for other tools at the largest document, 9999 nodes with 1 % of the
// weights not 0 (10^6 edges), beside the program's own exchange files in the same
// run: the CSV matrix against the own matrix file, the edge list and GraphML
// against the own list file, and the peak memory of each import.

#include <benchmark/benchmark.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <random>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr int kN = kMaxNodes;

// 1 % of the weights non-zero, from 1 to 999, at random places.
void fillSparse(WeightMatrix& weights) {
    // The fixed seed gives the same weights in every run, and isSparse() draws the same sequence
    // again, so both must change together. A cell that stays 0 takes one draw, a weight takes two:
    // the first hits 0 modulo 100, the second picks the value, e.g. 1500 % 999 = 501 gives 502. Of
    // the 9999 × 9999 = 99,980,001 cells about 999,800 become weights.
    std::mt19937 random(99);
    for (std::size_t i = 0; i < weights.cellCount(); ++i)
        weights.data()[i] = random() % 100 == 0 ? int32_t(1 + random() % 999) : 0;
}

// The reference document and the five files written from it, shared by the benchmarks. Since all
// files hold the same weights, an import can be checked cell by cell against them. The directory
// is removed with this object, so it has to outlive the last benchmark that reads a path from it.
struct Files {
    QTemporaryDir dir;
    WeightMatrix weights = WeightMatrix::zeroed(kN);
    std::vector<std::string> names = DefaultNames(kN);
    QString ownMatrix, ownList, csvMatrix, csvEdges, graphMl;

    Files() {
        BENCH_REQUIRE(dir.isValid());
        fillSparse(weights);
        ownMatrix = dir.filePath("own_matrix.txt");
        ownList = dir.filePath("own_list.txt");
        csvMatrix = dir.filePath("matrix.csv");
        csvEdges = dir.filePath("edges.csv");
        graphMl = dir.filePath("graph.graphml");
        WriteExchangeFile(ownMatrix, BodyFormat::FullMatrix, weights, names);
        WriteExchangeFile(ownList, BodyFormat::SparseList, weights, names);
        WriteForeignFile(csvMatrix, ForeignFormat::CsvMatrix, weights, names);
        WriteForeignFile(csvEdges, ForeignFormat::CsvEdges, weights, names);
        WriteForeignFile(graphMl, ForeignFormat::GraphMl, weights, names);
    }
};

Files* files = nullptr;

// Built on the first call, so a run filtered to few benchmarks still finds its files. The
// benchmarks call it before their timing loop, which keeps the writing of the five files out of
// the measured time.
Files& theFiles() {
    if (!files) files = new Files;
    return *files;
}

// Asks anew on each call, so it gives the size of an exported file only once the loop has written
// it.
long fileSize(const QString& path) {
    return long(QFileInfo(path).size());
}

// --- import ------------------------------------------------------------------------

void readOwn(benchmark::State& state, const QString& path) {
    for (auto _ : state) {
        ImportedFile file = DateiLesen(path);
        // Comparing about 10^8 cells and freeing the result would distort the time of the read, so
        // both happen with the clock stopped. Assigning an empty object frees the data here;
        // otherwise the destructor would do it at the end of the scope, with the clock running
        // again.
        state.PauseTiming();
        BENCH_REQUIRE(file.weights == theFiles().weights);
        file = ImportedFile();
        state.ResumeTiming();
    }
    // The rate counts the bytes of the format's own file: of two formats read in the same time,
    // the one with the larger file shows the higher rate. Compare times, not rates, across
    // formats.
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void readForeign(benchmark::State& state, const QString& path, ForeignFormat format) {
    for (auto _ : state) {
        ForeignGraph graph = ReadForeignFile(path, format);
        state.PauseTiming();
        BENCH_REQUIRE(graph.weights == theFiles().weights);
        // Checked apart from the weights, since equal weights say nothing about whether a name
        // arrived for each node.
        BENCH_REQUIRE(graph.names.size() == std::size_t(kN));
        graph = ForeignGraph();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void BM_ImportOwnMatrix(benchmark::State& state) {
    readOwn(state, theFiles().ownMatrix);
}
void BM_ImportCsvMatrix(benchmark::State& state) {
    readForeign(state, theFiles().csvMatrix, ForeignFormat::CsvMatrix);
}
void BM_ImportOwnList(benchmark::State& state) {
    readOwn(state, theFiles().ownList);
}
void BM_ImportCsvEdges(benchmark::State& state) {
    readForeign(state, theFiles().csvEdges, ForeignFormat::CsvEdges);
}
void BM_ImportGraphMl(benchmark::State& state) {
    readForeign(state, theFiles().graphMl, ForeignFormat::GraphMl);
}

BENCHMARK(BM_ImportOwnMatrix)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCsvMatrix)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportOwnList)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportCsvEdges)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ImportGraphMl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- export ------------------------------------------------------------------------

void BM_ExportOwnList(benchmark::State& state) {
    Files& f = theFiles();
    // The name differs from those of the five input files in the same directory, so exporting
    // leaves the imports' files intact. Each iteration writes over the file of the one before.
    const QString path = f.dir.filePath("out.txt");
    for (auto _ : state) WriteExchangeFile(path, BodyFormat::SparseList, f.weights, f.names);
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void writeForeign(benchmark::State& state, ForeignFormat format) {
    Files& f = theFiles();
    const QString path = f.dir.filePath("out." + ForeignInfo(format).extension.toString());
    for (auto _ : state) WriteForeignFile(path, format, f.weights, f.names);
    // Read directly after the loop, because formats with the same extension share this path and
    // the next one replaces the file.
    state.SetBytesProcessed(int64_t(state.iterations()) * fileSize(path));
}

void BM_ExportCsvMatrix(benchmark::State& state) {
    writeForeign(state, ForeignFormat::CsvMatrix);
}
void BM_ExportCsvEdges(benchmark::State& state) {
    writeForeign(state, ForeignFormat::CsvEdges);
}
void BM_ExportGraphMl(benchmark::State& state) {
    writeForeign(state, ForeignFormat::GraphMl);
}

BENCHMARK(BM_ExportOwnList)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsvMatrix)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportCsvEdges)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportGraphMl)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

// --- memory ------------------------------------------------------------------------

// The peak of the whole process while a file is read, with the document the
// files were written from held as well (400 MB).
void peakOf(benchmark::State& state, ForeignFormat format, const QString& path) {
    theFiles();
    for (auto _ : state) {
        // Without the reset, the peak of an earlier benchmark or of writing the files would hide
        // that of this read.
        MemoryUse::resetPeak();
        const long long before = MemoryUse::now().resident;
        ForeignGraph graph = ReadForeignFile(path, format);
        // Taken while graph still holds the result. What the import needs on top is VmHWM_MB less
        // RSS_before_MB; the division is by 2^20, so weights of 9999² × 4 = 399,920,004 bytes
        // count as about 381.
        const MemoryUse after = MemoryUse::now();
        state.counters["RSS_before_MB"] = double(before) / (1 << 20);
        state.counters["VmHWM_MB"] = double(after.peak) / (1 << 20);
        BENCH_REQUIRE(graph.weights.size() == kN);
    }
}

void BM_PeakMemoryCsvMatrix(benchmark::State& state) {
    peakOf(state, ForeignFormat::CsvMatrix, theFiles().csvMatrix);
}
void BM_PeakMemoryCsvEdges(benchmark::State& state) {
    peakOf(state, ForeignFormat::CsvEdges, theFiles().csvEdges);
}
void BM_PeakMemoryGraphMl(benchmark::State& state) {
    peakOf(state, ForeignFormat::GraphMl, theFiles().graphMl);
}

BENCHMARK(BM_PeakMemoryCsvMatrix)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeakMemoryCsvEdges)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PeakMemoryGraphMl)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Checks against the sequence of fillSparse() instead of a stored matrix, as a second copy of the
// weights would add to the memory being measured.
bool isSparse(const WeightMatrix& weights) {
    std::mt19937 random(99);
    for (std::size_t i = 0; i < weights.cellCount(); ++i)
        if (weights.data()[i] != (random() % 100 == 0 ? int32_t(1 + random() % 999) : 0))
            return false;
    // The sequence runs over the cells without regard to rows, so a smaller matrix filled from its
    // start, or an empty one, passes the loop; only the size tells it apart.
    return weights.size() == kN;
}

// The whole import of the GraphML file into the program, as the grid's command
// runs it, while the program shows a 9999-node document with every page of
// document and grid resident. Last, as it gives up the copy the files were
// written from, so that only the program's memory counts.
void BM_PeakMemoryOfGraphMlImport(benchmark::State& state) {
    Files& f = theFiles();
    f.weights = WeightMatrix();
    StringGrid grid{std::make_unique<IntegerCells>(2, 2)};
    TextCells names{1, 1};
    // Declared after the grid and the names it refers to, so it is destroyed before them.
    GridBinding binding{grid.integerCells(), &names};
    for (auto _ : state) {
        state.PauseTiming();
        MatrixInitialisieren(kN);
        fillSparse(Matrix);
        MatrixAnzeigen();
        // Reset only after the document is filled and shown, so that the peak covers the import
        // and not this preparation.
        MemoryUse::resetPeak();
        const long long before = MemoryUse::now().resident;
        state.ResumeTiming();
        ForeignGraph graph = ReadForeignFile(f.graphMl, ForeignFormat::GraphMl);
        // Moved, as a further copy of the weights would count in the peak.
        InstallDocument(std::move(graph.weights), std::move(graph.names));
        state.PauseTiming();
        const MemoryUse after = MemoryUse::now();
        state.counters["RSS_before_MB"] = double(before) / (1 << 20);
        state.counters["VmHWM_MB"] = double(after.peak) / (1 << 20);
        BENCH_REQUIRE(isSparse(Matrix));
        state.ResumeTiming();
    }
}
// Benchmarks run in the order of their registration: one that needs the weights of theFiles() has
// to be registered above this one.
BENCHMARK(BM_PeakMemoryOfGraphMlImport)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

// Each pair names a benchmark and the one it is set against. The names are plain strings, so
// renaming a benchmark function means changing them here too. Deleting files also removes the
// temporary directory, and does nothing if no benchmark created them.
int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_ImportCsvMatrix", "BM_ImportOwnMatrix"},
                          {"BM_ImportCsvEdges", "BM_ImportOwnList"},
                          {"BM_ImportGraphMl", "BM_ImportOwnList"},
                          {"BM_ExportCsvEdges", "BM_ExportOwnList"},
                          {"BM_ExportGraphMl", "BM_ExportOwnList"}},
                         [] { delete files; });
}
