// kantrel --convert between the formats that list edges, at 9999 nodes and 10^6
// edges: through the sparse graph as the command runs it, beside the way through
// the n by n matrix (reading into the matrix, writing from it) in the same run.
// Each conversion runs in a child process of its own, so that its peak memory
// (the child's maximum resident set, as /usr/bin/time shows it) is its own: the
// parent never starts the worker pool, which a child could not take over.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <random>
#include <set>

#include "RatioReporter.h"
#include "document/GraphDocument.h"
#include "exchange/Conversion.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "exchange/SparseGraph.h"

namespace {

constexpr int kN = kMaxNodes;
constexpr std::size_t kEdges = 1000000;

// Runs task in a child process and returns the child's peak resident set in bytes.
long long inChild(const std::function<void()>& task) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    BENCH_REQUIRE(pid >= 0);
    if (pid == 0) {
        task();
        std::fflush(nullptr);
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    BENCH_REQUIRE(wait4(pid, &status, 0, &usage) == pid);
    BENCH_REQUIRE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

struct Files {
    QTemporaryDir dir;
    QString edges, graphMl, list;

    Files() {
        BENCH_REQUIRE(dir.isValid());
        edges = dir.filePath("edges.csv");
        graphMl = dir.filePath("graph.graphml");
        list = dir.filePath("list.txt");
        inChild([this] { write(); });
    }

    void write() const {
        // Distinct edges between random nodes, weights 1 to 999, in random order.
        std::mt19937 random(25);
        std::set<std::pair<int, int>> seen;
        std::vector<SparseEdge> drawn;
        while (drawn.size() < kEdges) {
            const int s = int(random() % kN), t = int(random() % kN);
            if (seen.emplace(s, t).second)
                drawn.push_back({uint16_t(s), uint16_t(t), int32_t(1 + random() % 999)});
        }
        const SparseGraph graph = SparseGraph::fromEdges(kN, std::move(drawn));
        const std::vector<std::string> names = DefaultNames(kN);
        WriteForeignFile(edges, ForeignFormat::CsvEdges, graph, names);
        WriteForeignFile(graphMl, ForeignFormat::GraphMl, graph, names);
        WriteExchangeFile(list, BodyFormat::SparseList, graph, names);
    }
};

Files& theFiles() {
    static Files* files = new Files;
    return *files;
}

struct Conversion {
    QString in, out;
    ConversionOptions options;
};

// 0: edge list to GraphML, 1: GraphML to the list body, 2: the list body to the
// edge list.
Conversion conversion(int which) {
    Files& f = theFiles();
    switch (which) {
        case 0:
            return {f.edges, f.dir.filePath("out.graphml"), {}};
        case 1:
            return {f.graphMl, f.dir.filePath("out.txt"), {true, false}};
        default:
            return {f.list, f.dir.filePath("out.csv"), {false, true}};
    }
}

// What --convert did before it knew the sparse graph: the matrix in between.
void throughMatrix(const Conversion& c) {
    ReadGraph graph;
    BENCH_REQUIRE(ReadGraphFile(c.in, graph).status == 0);
    if (c.options.listBody) {
        WriteExchangeFile(c.out, BodyFormat::SparseList, graph.weights, graph.names);
        return;
    }
    const std::optional<ForeignFormat> format = FormatOfExtension(
        c.out, c.options.edgeList ? std::optional(ForeignFormat::CsvEdges) : std::nullopt, false);
    BENCH_REQUIRE(format.has_value());
    WriteForeignFile(c.out, *format, graph.weights, graph.names);
}

void run(benchmark::State& state, bool sparse) {
    const Conversion c = conversion(int(state.range(0)));
    long long peak = 0;
    for (auto _ : state) {
        peak = std::max(peak, inChild([&] {
                            if (sparse)
                                BENCH_REQUIRE(ConvertFiles(c.in, c.out, c.options).status == 0);
                            else
                                throughMatrix(c);
                        }));
    }
    state.counters["peak_MB"] = double(peak) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(c.in).size());
}

void BM_ConvertThroughEdges(benchmark::State& state) {
    run(state, true);
}
void BM_ConvertThroughMatrix(benchmark::State& state) {
    run(state, false);
}

// Each conversion through the matrix, then each through the edges.
void conversions(benchmark::internal::Benchmark* b) {
    b->DenseRange(0, 2)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();
}
BENCHMARK(BM_ConvertThroughMatrix)->Apply(conversions);
BENCHMARK(BM_ConvertThroughEdges)->Apply(conversions);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_ConvertThroughEdges/0", "BM_ConvertThroughMatrix/0"},
                            {"BM_ConvertThroughEdges/1", "BM_ConvertThroughMatrix/1"},
                            {"BM_ConvertThroughEdges/2", "BM_ConvertThroughMatrix/2"}});
    theFiles();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    delete &theFiles();
}
