// Drawings of the largest graphs: their layout by Graphviz's command beside `sfdp`
// run from the command line on the same graph, and the GUI thread's repaint while
// a drawing of 10^5 edges is dragged, beside painting the whole picture anew. The
// layouts report the memory of the process at its peak (peak_rss_mb).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <map>
#include <memory>

#include "GraphCells.h"
#include "MemoryUse.h"
#include "RatioReporter.h"
#include "drawing/DrawingPainter.h"
#include "drawing/GraphLayout.h"
#include "drawing/LargeLayout.h"
#include "toolkit/DrawingCanvas.h"

namespace {

// One direction only between random pairs, each weight a line of its own.
GraphToDraw snapshotOf(int nodes, int edges) {
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(nodes), RandomWeights(nodes, edges, 21));
    std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    BENCH_REQUIRE(snapshot);
    return *snapshot;
}

const GraphToDraw& cached(int nodes, int edges) {
    static std::map<std::pair<int, int>, GraphToDraw> snapshots;
    auto [at, added] = snapshots.try_emplace({nodes, edges});
    if (added) at->second = snapshotOf(nodes, edges);
    return at->second;
}

void BM_LayOutLarge(benchmark::State& state) {
    const GraphToDraw& snapshot = cached(int(state.range(0)), int(state.range(1)));
    std::atomic<bool> stop{false};
    for (auto _ : state) benchmark::DoNotOptimize(LayOutLarge(snapshot, LayoutStyle::Force, stop));
    state.counters["peak_rss_mb"] = double(MemoryUse::now().peak) / (1 << 20);
}
BENCHMARK(BM_LayOutLarge)
    ->Args({2000, 8000})
    ->Args({9999, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Baseline: sfdp from the command line on the same DOT file, writing its plain
// output, as a user would run it.
void BM_SfdpCommand(benchmark::State& state) {
    const GraphToDraw& snapshot = cached(int(state.range(0)), int(state.range(1)));
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("graph.dot"));
    QFile file(input);
    BENCH_REQUIRE(file.open(QIODevice::WriteOnly));
    file.write(LargeLayoutInput(snapshot, LayoutStyle::Force, PlanEdges(snapshot)));
    file.close();
    const QString sfdp = QStandardPaths::findExecutable(QStringLiteral("sfdp"));
    BENCH_REQUIRE(!sfdp.isEmpty());
    for (auto _ : state) {
        QProcess process;
        process.start(sfdp, {QStringLiteral("-Tplain"), QStringLiteral("-o"),
                             dir.filePath(QStringLiteral("out.plain")), input});
        BENCH_REQUIRE(process.waitForFinished(-1) && process.exitCode() == 0);
    }
}
BENCHMARK(BM_SfdpCommand)
    ->Args({2000, 8000})
    ->Args({9999, 100000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// A drawing of 9999 nodes and 10^5 edges in a canvas the size the graph window
// gives it, its picture painted.
struct ShownLargeDrawing {
    DrawingCanvas canvas;
    ShownLargeDrawing() {
        static const std::shared_ptr<const GraphDrawing> drawing = [] {
            std::atomic<bool> stop{false};
            return std::make_shared<const GraphDrawing>(
                LayOutLarge(cached(9999, 100000), LayoutStyle::Force, stop));
        }();
        canvas.resize(780, 520);
        canvas.show();
        BENCH_REQUIRE(QTest::qWaitForWindowExposed(&canvas));
        canvas.setDrawing(drawing);
        BENCH_REQUIRE(QTest::qWaitFor([this] { return !canvas.rendering(); }, 30000));
    }
};

// A frame while the drawing is dragged: the mouse moves, the canvas repaints from
// the picture it has while the new one is painted in the background.
void BM_PanFrame(benchmark::State& state) {
    ShownLargeDrawing shown;
    QPointF at(390, 260);
    QMouseEvent press(QEvent::MouseButtonPress, at, shown.canvas.mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, {});
    QCoreApplication::sendEvent(&shown.canvas, &press);
    int step = 0;
    for (auto _ : state) {
        at += QPointF((step++ % 40) < 20 ? 3 : -3, 1);
        QMouseEvent move(QEvent::MouseMove, at, shown.canvas.mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, {});
        QCoreApplication::sendEvent(&shown.canvas, &move);
        shown.canvas.repaint();
    }
    state.counters["frames_per_s"] =
        benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PanFrame)->Unit(benchmark::kMillisecond);

// Baseline: painting the whole picture anew, as the background does after a move,
// in bands on the worker pool.
void BM_PaintWholePicture(benchmark::State& state) {
    ShownLargeDrawing shown;
    const QTransform t = shown.canvas.transform();
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawingPicture(*shown.canvas.drawing(), t, shown.canvas.size()));
}
BENCHMARK(BM_PaintWholePicture)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter({{"BM_LayOutLarge/2000/8000", "BM_SfdpCommand/2000/8000"},
                            {"BM_LayOutLarge/9999/100000", "BM_SfdpCommand/9999/100000"},
                            {"BM_PanFrame", "BM_PaintWholePicture"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
