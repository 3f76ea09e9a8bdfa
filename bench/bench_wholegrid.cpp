// The commands that touch every cell, at n = 1000, 3162 and 9999 nodes: the time
// per cell stays flat as n grows. Against writing and copying the grid's storage
// once (memset, memcpy) in the same run. Run under taskset -c 0,1 (or -c 0) for
// the figures of a small machine: the pool takes no more threads than it may run.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QTemporaryDir>
#include <cstring>
#include <map>
#include <random>

#include "RatioReporter.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/WorkerPool.h"
#include "exchange/ExchangeCommands.h"
#include "toolkit/MessageBox.h"
#include "toolkit/StringGrid.h"

namespace {

// The matrix grid, sized to the benchmark's n; every value written once.
struct Grid {
    StringGrid grid{std::make_unique<IntegerCells>(2, 2)};
    GridBinding binding{cells(), nullptr};
    QTemporaryDir dir;
    int n = 0;

    IntegerCells& cells() { return grid.integerCells(); }

    void sizeTo(int nodes) {
        if (n == nodes) return;
        n = nodes;
        MatrixInitialisieren(n);
        std::mt19937 random(5);
        for (std::size_t i = 0; i < Matrix.cellCount(); ++i)
            Matrix.data()[i] = random() % 100 == 0 ? int32_t(1 + random() % 999) : 0;
        MatrixAnzeigen();
    }

    // The document of n nodes exported in that format, once.
    QString file(BodyFormat format) {
        const QString path = dir.filePath(QStringLiteral("%1_%2.txt").arg(int(format)).arg(n));
        if (!QFile::exists(path)) WriteExchangeFile(path, format);
        return path;
    }
};

Grid* shared = nullptr;

Grid& gridOf(const benchmark::State& state) {
    if (!shared) shared = new Grid;
    shared->sizeTo(int(state.range(0)));
    return *shared;
}

void perCell(benchmark::State& state) {
    const double cells = double(state.range(0)) * double(state.range(0));
    state.counters["per_cell"] = benchmark::Counter(
        cells, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_BaselineMemset(benchmark::State& state) {
    Grid& g = gridOf(state);
    for (auto _ : state) {
        std::memset(g.cells().values(), 0, g.cells().valueCount() * sizeof(int32_t));
        benchmark::ClobberMemory();
    }
    MatrixAnzeigen();
    perCell(state);
}

void BM_BaselineMemcpy(benchmark::State& state) {
    Grid& g = gridOf(state);
    for (auto _ : state) {
        std::memcpy(g.cells().values(), Matrix.data(), Matrix.cellCount() * sizeof(int32_t));
        benchmark::ClobberMemory();
    }
    perCell(state);
}

// Ctrl+A, Delete, answered "Ja" where it asks.
void BM_ClearAll(benchmark::State& state) {
    Grid& g = gridOf(state);
    SetBoxPresenter([](BoxKind, const QString&, const QString&, QString*) { return true; });
    for (auto _ : state) {
        g.grid.selectAll();
        g.grid.clearSelected();
    }
    SetBoxPresenter({});
    BENCH_REQUIRE(g.grid.cell(g.n + 1, g.n + 1) == QStringLiteral("0"));
    MatrixAnzeigen();
    perCell(state);
}

// One value pasted into the whole grid.
void BM_FillByValue(benchmark::State& state) {
    Grid& g = gridOf(state);
    SetBoxPresenter([](BoxKind, const QString&, const QString&, QString*) { return true; });
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    for (auto _ : state) {
        g.grid.selectAll();
        g.grid.paste();
    }
    SetBoxPresenter({});
    BENCH_REQUIRE(g.grid.cell(g.n + 1, g.n + 1) == QStringLiteral("7"));
    MatrixAnzeigen();
    perCell(state);
}

void BM_MatrixAnzeigen(benchmark::State& state) {
    gridOf(state);
    for (auto _ : state) MatrixAnzeigen();
    perCell(state);
}

// The same into fresh storage (a new grid of that size) that a reader went through
// first, as the recovery journal and the window "Graph" do: the pages a reader
// touched are the system's shared zero page until written.
void BM_MatrixAnzeigenAfterReading(benchmark::State& state) {
    Grid& g = gridOf(state);
    for (auto _ : state) {
        state.PauseTiming();
        g.cells().resizeWith(g.n + 2, g.n + 2, IntegerCells::allocate(g.n, g.n));
        const int32_t* values = std::as_const(g.cells()).values();
        int32_t any = 0;
        for (std::size_t i = 0; i < g.cells().valueCount(); i += 1024) any |= values[i];
        benchmark::DoNotOptimize(any);
        state.ResumeTiming();
        MatrixAnzeigen();
    }
    perCell(state);
}

void BM_MatrixUebernehmen(benchmark::State& state) {
    gridOf(state);
    for (auto _ : state) MatrixUebernehmen();
    perCell(state);
}

void importOf(benchmark::State& state, BodyFormat format) {
    Grid& g = gridOf(state);
    const QString path = g.file(format);
    for (auto _ : state) {
        ImportedFile result = DateiLesen(path);
        BENCH_REQUIRE(result.n == g.n);
        InstallDocument(std::move(result.weights), std::move(result.names));
    }
    perCell(state);
}

void BM_ImportMatrix(benchmark::State& state) {
    importOf(state, BodyFormat::FullMatrix);
}
void BM_ImportList(benchmark::State& state) {
    importOf(state, BodyFormat::SparseList);
}

void exportOf(benchmark::State& state, BodyFormat format) {
    Grid& g = gridOf(state);
    const QString path = g.dir.filePath(QStringLiteral("out.txt"));
    for (auto _ : state) WriteExchangeFile(path, format);
    perCell(state);
}

void BM_ExportMatrix(benchmark::State& state) {
    exportOf(state, BodyFormat::FullMatrix);
}
void BM_ExportList(benchmark::State& state) {
    exportOf(state, BodyFormat::SparseList);
}

void sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(3162)->Arg(9999)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_BaselineMemset)->Apply(sizes);
BENCHMARK(BM_BaselineMemcpy)->Apply(sizes);
BENCHMARK(BM_ClearAll)->Apply(sizes);
BENCHMARK(BM_FillByValue)->Apply(sizes);
BENCHMARK(BM_MatrixAnzeigen)->Apply(sizes);
BENCHMARK(BM_MatrixAnzeigenAfterReading)->Apply(sizes);
BENCHMARK(BM_MatrixUebernehmen)->Apply(sizes);
BENCHMARK(BM_ImportMatrix)->Apply(sizes);
BENCHMARK(BM_ImportList)->Apply(sizes);
BENCHMARK(BM_ExportMatrix)->Apply(sizes);
BENCHMARK(BM_ExportList)->Apply(sizes);

}  // namespace

int main(int argc, char** argv) {
    std::printf("worker threads: %d\n", WorkerPool::WorkerCount());
    RatioReporter::Pairs pairs;
    for (const char* n : {"1000", "3162", "9999"}) {
        const std::string at = std::string("/") + n + "/real_time";
        pairs.emplace_back("BM_ClearAll" + at, "BM_BaselineMemset" + at);
        pairs.emplace_back("BM_FillByValue" + at, "BM_BaselineMemset" + at);
        pairs.emplace_back("BM_MatrixAnzeigen" + at, "BM_BaselineMemcpy" + at);
        pairs.emplace_back("BM_MatrixAnzeigenAfterReading" + at, "BM_BaselineMemcpy" + at);
        pairs.emplace_back("BM_MatrixUebernehmen" + at, "BM_BaselineMemcpy" + at);
    }
    return RunBenchmarks(argc, argv, pairs, [] { delete shared; });
}
