// The graph analysis at the largest document, 9999 nodes with 10^6 edges (weights
// 1 to 999 at random places), beside networkx and igraph's Python module on the
// same graph in the same run (bench/analysis-baselines.py): degrees, strengths and
// components, one shortest path, PageRank, communities, the orderings, and
// closeness with betweenness over all pairs on every core.

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

#include "RatioReporter.h"
#include "analysis/AnalysisGraph.h"
#include "analysis/AnalysisGraphTaker.h"
#include "analysis/Centrality.h"
#include "analysis/NodeTable.h"
#include "analysis/Orderings.h"
#include "analysis/Paths.h"
#include "document/IntegerCells.h"
#include "document/NodeEditing.h"
#include "document/OrderedCopy.h"
#include "document/WorkerPool.h"

namespace {

constexpr int kN = 9999;
constexpr int kEdges = 1000000;
// The sources of the baselines' closeness and betweenness; ours are timed over all
// and given per this many.
constexpr int kSources = 100;

struct Graph {
    IntegerCells cells{2, 2};
    AnalysisGraph graph;
    QJsonObject baselines;

    Graph() {
        cells.resizeWith(kN + 2, kN + 2, IntegerCells::allocate(kN, kN));
        std::mt19937_64 random(21);
        int32_t* values = cells.values();
        QTemporaryDir dir;
        BENCH_REQUIRE(dir.isValid());
        const QString edges = dir.filePath(QStringLiteral("edges.txt"));
        std::FILE* file = std::fopen(edges.toLocal8Bit().constData(), "w");
        BENCH_REQUIRE(file);
        for (int placed = 0; placed < kEdges;) {
            const std::size_t at = random() % (std::size_t(kN) * kN);
            if (values[at] != 0) continue;
            values[at] = int32_t(1 + random() % 999);
            ++placed;
        }
        for (std::size_t at = 0; at < std::size_t(kN) * kN; ++at)
            if (values[at] != 0) std::fprintf(file, "%zu %zu %d\n", at / kN, at % kN, values[at]);
        std::fclose(file);
        cells.notifyValuesChanged();
        graph = TakeAnalysisGraph(cells);
        // For profiling the program's side alone.
        if (qEnvironmentVariableIsSet("KANTREL_BENCH_NO_BASELINES")) return;
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"),
                     {QStringLiteral(KANTREL_BENCH_DIR "/analysis-baselines.py"), edges,
                      QString::number(kN), QString::number(kSources)});
        BENCH_REQUIRE(python.waitForFinished(-1) && python.exitCode() == 0);
        baselines = QJsonDocument::fromJson(python.readAllStandardOutput()).object();
        BENCH_REQUIRE(!baselines.isEmpty());
    }
};

Graph* theGraph = nullptr;
Graph& graph() {
    if (!theGraph) theGraph = new Graph;
    return *theGraph;
}

// The event loop of the slices of the GUI thread.
void eventLoop() {
    static int argc = 1;
    static char name[] = "bench_analysis";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

void BM_TakeGraph(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) benchmark::DoNotOptimize(TakeAnalysisGraph(g.cells));
}
BENCHMARK(BM_TakeGraph)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same on the GUI thread as the window takes it, in slices between events:
// the time until the graph is whole (joined as a computation would first do), and
// the longest slice, which is the longest the GUI waits.
void BM_TakeGraphInSlices(benchmark::State& state) {
    Graph& g = graph();
    eventLoop();
    qint64 longest = 0;
    for (auto _ : state) {
        AnalysisGraphTaker taker(g.cells);
        std::shared_ptr<const TakenGraph> taken;
        taker.take([&](std::shared_ptr<const TakenGraph> whole) { taken = std::move(whole); });
        while (!taken) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        benchmark::DoNotOptimize(taken->graph());
        longest = std::max(longest, taker.longestSliceNanoseconds());
    }
    state.counters["longest_slice_ms"] = double(longest) / 1e6;
}
BENCHMARK(BM_TakeGraphInSlices)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DegreesStrengthsComponents(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) benchmark::DoNotOptimize(CheapNodeTable(g.graph));
}
BENCHMARK(BM_DegreesStrengthsComponents)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShortestPath(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state)
        benchmark::DoNotOptimize(ShortestPath(g.graph, 0, kN - 1, PathLengths::Weights));
}
BENCHMARK(BM_ShortestPath)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PageRank(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) benchmark::DoNotOptimize(PageRank(g.graph));
}
BENCHMARK(BM_PageRank)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Communities(benchmark::State& state) {
    Graph& g = graph();
    Communities found;
    for (auto _ : state) benchmark::DoNotOptimize(found = FindCommunities(g.graph));
    // The quality beside the time: the partition's modularity and its size.
    state.counters["modularity"] = found.modularity;
    state.counters["communities"] = *std::max_element(found.of.begin(), found.of.end());
}
BENCHMARK(BM_Communities)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

void BM_Order(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) benchmark::DoNotOptimize(OrderNodes(g.graph, NodeOrder(state.range(0))));
}
BENCHMARK(BM_Order)
    ->ArgName("order")
    ->DenseRange(0, 4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// An order applied to the grid at once, as undoing "Knoten ordnen nach" does on
// the GUI thread: every cell moved, on the worker pool (and put back untimed).
void BM_ApplyOrder(benchmark::State& state) {
    Graph& g = graph();
    const std::vector<int> order = OrderNodes(g.graph, NodeOrder::Degree);
    const std::vector<int> back = InverseOrder(order);
    for (auto _ : state) {
        PermuteNodes(g.cells, order);
        state.PauseTiming();
        PermuteNodes(g.cells, back);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplyOrder)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// The same as "Knoten ordnen nach" applies it: the cells copied in their new order
// in slices between events, then taken at once. The time until the order is
// applied, the longest slice and the taking, the longest the GUI waits.
void BM_ApplyOrderInSlices(benchmark::State& state) {
    Graph& g = graph();
    eventLoop();
    const std::vector<int> order = OrderNodes(g.graph, NodeOrder::Degree);
    const std::vector<int> back = InverseOrder(order);
    qint64 longest = 0;
    double taking = 0;
    for (auto _ : state) {
        std::optional<ZeroedBuffer> ordered;
        OrderedCopy copy(g.cells, order, [&](ZeroedBuffer values) { ordered = std::move(values); });
        while (!ordered) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const auto start = std::chrono::steady_clock::now();
        PermuteNodes(g.cells, order, std::move(*ordered));
        taking = std::max(taking, std::chrono::duration<double, std::milli>(
                                      std::chrono::steady_clock::now() - start)
                                      .count());
        longest = std::max(longest, copy.longestSliceNanoseconds());
        state.PauseTiming();
        PermuteNodes(g.cells, back);
        state.ResumeTiming();
    }
    state.counters["longest_slice_ms"] = double(longest) / 1e6;
    state.counters["taking_ms"] = taking;
}
BENCHMARK(BM_ApplyOrderInSlices)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// All pairs once, on every core; the time given per kSources sources.
void BM_Centralities(benchmark::State& state) {
    Graph& g = graph();
    for (auto _ : state) {
        AnalysisControl control;
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(ComputeCentralities(g.graph, &control));
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        state.SetIterationTime(took.count() * kSources / kN);
        state.counters["all_pairs_s"] = took.count();
    }
    state.counters["threads"] = WorkerPool::WorkerCount();
}
BENCHMARK(BM_Centralities)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The baselines, timed by the script once each.
void registerBaselines() {
    if (qEnvironmentVariableIsSet("KANTREL_BENCH_NO_BASELINES")) return;
    for (const QString& name : graph().baselines.keys()) {
        const double seconds = graph().baselines[name].toDouble();
        const double scale = name == u"networkx_centralities_per_source" ? kSources : 1;
        benchmark::RegisterBenchmark(("BL_" + name.toStdString()).c_str(),
                                     [=](benchmark::State& state) {
                                         for (auto _ : state)
                                             state.SetIterationTime(seconds * scale);
                                     })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace

int main(int argc, char** argv) {
    registerBaselines();
    return RunBenchmarks(argc, argv,
                         {{"BM_DegreesStrengthsComponents", "BL_igraph_cheap"},
                          {"BM_DegreesStrengthsComponents", "BL_networkx_cheap"},
                          {"BM_ShortestPath", "BL_igraph_path"},
                          {"BM_ShortestPath", "BL_networkx_path"},
                          {"BM_PageRank", "BL_igraph_pagerank"},
                          {"BM_PageRank", "BL_networkx_pagerank"},
                          {"BM_Communities", "BL_igraph_communities"},
                          {"BM_Communities", "BL_igraph_leiden"},
                          {"BM_Order/order:4", "BL_networkx_rcm"},
                          {"BM_Centralities", "BL_igraph_closeness_only"},
                          {"BM_Centralities", "BL_networkx_centralities_per_source"}},
                         [] { delete theGraph; });
}
