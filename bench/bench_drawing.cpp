// The graph drawing at the size it is made for, 300 nodes and 1000 edges: the
// layout and the picture on worker threads, and what the GUI thread does meanwhile
// (copying the graph, taking the result, showing the picture), each beside a plain
// baseline. The longest
// time the GUI thread spent on one event while an edit was laid out and shown is
// the counter longest_gui_step_ms.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstring>
#include <memory>

#include "GraphCells.h"
#include "RatioReporter.h"
#include "drawing/GraphLayout.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"

namespace {

constexpr int kNodes = 300;
constexpr int kEdges = 1000;

// Times every event the GUI thread handles from the event loop, not those it
// handles inside another.
class TimingApplication : public QApplication {
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        if (depth_ > 0) return QApplication::notify(receiver, event);
        ++depth_;
        QElapsedTimer timer;
        timer.start();
        const bool done = QApplication::notify(receiver, event);
        longest_ = std::max(longest_, timer.nsecsElapsed());
        --depth_;
        return done;
    }
    void resetLongest() { longest_ = 0; }
    double longestMs() const { return double(longest_) / 1e6; }

private:
    int depth_ = 0;
    qint64 longest_ = 0;
};

TimingApplication* application() {
    return static_cast<TimingApplication*>(QCoreApplication::instance());
}

GraphToDraw snapshotOf(int nodes, int edges) {
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(nodes), RandomWeights(nodes, edges, 11));
    std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    BENCH_REQUIRE(snapshot);
    return *snapshot;
}

void BM_LayOutForce(benchmark::State& state) {
    const GraphToDraw snapshot = snapshotOf(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) benchmark::DoNotOptimize(LayOut(snapshot, LayoutStyle::Force));
}
BENCHMARK(BM_LayOutForce)->Args({kNodes, kEdges})->Args({30, 100})->Unit(benchmark::kMillisecond);

// Again after an edit, from where the last layout left the nodes.
void BM_LayOutForceFromLast(benchmark::State& state) {
    const GraphToDraw snapshot = snapshotOf(kNodes, kEdges);
    std::vector<QPointF> start;
    for (const DrawnNode& node : LayOut(snapshot, LayoutStyle::Force).nodes)
        start.push_back(node.center);
    for (auto _ : state) benchmark::DoNotOptimize(LayOut(snapshot, LayoutStyle::Force, start));
}
BENCHMARK(BM_LayOutForceFromLast)->Unit(benchmark::kMillisecond);

// The hierarchical layout with labels at its limit.
void BM_LayOutHierarchical(benchmark::State& state) {
    const DrawingLimits limits = DetailedLimitsFor(LayoutStyle::Hierarchical);
    const GraphToDraw snapshot = snapshotOf(limits.nodes, limits.edges);
    for (auto _ : state) benchmark::DoNotOptimize(LayOut(snapshot, LayoutStyle::Hierarchical));
}
BENCHMARK(BM_LayOutHierarchical)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_Snapshot(benchmark::State& state) {
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(kNodes), RandomWeights(kNodes, kEdges, 11));
    for (auto _ : state)
        benchmark::DoNotOptimize(TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force)));
}
BENCHMARK(BM_Snapshot)->Unit(benchmark::kMicrosecond);

// Baseline: copying the value cells as they are.
void BM_BaselineCopyValues(benchmark::State& state) {
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(kNodes), RandomWeights(kNodes, kEdges, 11));
    std::vector<int32_t> copy(cells.valueCount());
    for (auto _ : state) {
        std::memcpy(copy.data(), std::as_const(cells).values(), copy.size() * sizeof(int32_t));
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_BaselineCopyValues)->Unit(benchmark::kMicrosecond);

// The view of the graph in a window of the size the graph window gives it.
struct ShownDrawing {
    IntegerCells cells{2, 2};
    std::unique_ptr<DrawingView> view;

    ShownDrawing() {
        FillGraphCells(cells, NumberedNames(kNodes), RandomWeights(kNodes, kEdges, 11));
        view = std::make_unique<DrawingView>(cells);
        view->resize(780, 520);
        view->show();
        BENCH_REQUIRE(QTest::qWaitForWindowExposed(view.get()));
        BENCH_REQUIRE(QTest::qWaitFor([this] { return !view->layoutPending(); }, 30000));
        BENCH_REQUIRE(view->drawing());
        BENCH_REQUIRE(QTest::qWaitFor([this] { return !view->rendering(); }, 30000));
    }
};

void BM_Paint(benchmark::State& state) {
    ShownDrawing shown;
    for (auto _ : state) shown.view->canvas()->repaint();
}
BENCHMARK(BM_Paint)->Unit(benchmark::kMillisecond);

// Zoomed in three times around the middle, where the names and weights can be read.
void BM_PaintZoomed(benchmark::State& state) {
    ShownDrawing shown;
    QWidget* canvas = shown.view->canvas();
    const QPointF middle = QRectF(canvas->rect()).center();
    QWheelEvent wheel(middle, canvas->mapToGlobal(middle), {}, QPoint(0, 800), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(canvas, &wheel);
    BENCH_REQUIRE(QTest::qWaitFor([&shown] { return !shown.view->rendering(); }, 30000));
    for (auto _ : state) canvas->repaint();
}
BENCHMARK(BM_PaintZoomed)->Unit(benchmark::kMillisecond);

// The worker's share: the whole drawing at the scale that fits it in the canvas,
// as the worker paints the canvas's picture.
void BM_PaintPictureOnWorker(benchmark::State& state) {
    ShownDrawing shown;
    const qreal scale =
        shown.view->canvasPointOf(QPointF(1, 0)).x() - shown.view->canvasPointOf(QPointF(0, 0)).x();
    for (auto _ : state)
        benchmark::DoNotOptimize(DrawingView::image(*shown.view->drawing(), scale));
}
BENCHMARK(BM_PaintPictureOnWorker)->Unit(benchmark::kMillisecond);

// Baseline: painting a label of the same size.
void BM_BaselinePaintLabel(benchmark::State& state) {
    QLabel label(QStringLiteral("Die Zeichnung wird angeordnet…"));
    label.resize(780, 490);
    label.show();
    BENCH_REQUIRE(QTest::qWaitForWindowExposed(&label));
    for (auto _ : state) label.repaint();
}
BENCHMARK(BM_BaselinePaintLabel)->Unit(benchmark::kMillisecond);

// An edit in the grid until its drawing is painted: the debounce, the snapshot, the
// layout, taking the result, painting its picture and showing it.
void BM_EditToDrawing(benchmark::State& state) {
    ShownDrawing shown;
    double longest = 0;
    int32_t weight = 1;
    for (auto _ : state) {
        application()->resetLongest();
        shown.cells.setText(2 + 7, 2 + 3, QString::number(++weight));
        BENCH_REQUIRE(QTest::qWaitFor(
            [&] { return !shown.view->layoutPending() && !shown.view->rendering(); }, 30000));
        QCoreApplication::processEvents();
        longest = std::max(longest, application()->longestMs());
    }
    state.counters["longest_gui_step_ms"] = longest;
}
BENCHMARK(BM_EditToDrawing)->Unit(benchmark::kMillisecond)->Iterations(5);

// Saving the drawing as PNG: the GUI thread only asks for the name and hears of the
// end; the image is painted and compressed on a worker.
void BM_SavePng(benchmark::State& state) {
    ShownDrawing shown;
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("zeichnung.png"));
    const FileDialogPresenter before = SetFileDialogPresenter(
        [&name](FileDialogMode, const QString&, const QString&, const QStringList& filters) {
            return std::optional(FileChoice{name, filters[0]});
        });
    double longest = 0;
    for (auto _ : state) {
        application()->resetLongest();
        shown.view->saveAsPng();
        BENCH_REQUIRE(QTest::qWaitFor([&] { return !shown.view->saving(); }, 30000));
        longest = std::max(longest, application()->longestMs());
    }
    BENCH_REQUIRE(QFileInfo(name).size() > 0);
    SetFileDialogPresenter(before);
    state.counters["longest_gui_step_ms"] = longest;
}
BENCHMARK(BM_SavePng)->Unit(benchmark::kMillisecond)->Iterations(3);

// Baseline: painting and compressing the same image in one go, as a window that did
// it itself would wait for.
void BM_BaselinePngInOneGo(benchmark::State& state) {
    ShownDrawing shown;
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        BENCH_REQUIRE(DrawingView::image(*shown.view->drawing()).save(&buffer, "PNG"));
    }
}
BENCHMARK(BM_BaselinePngInOneGo)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    TimingApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter({{"BM_LayOutForce/300/1000", "BM_LayOutForce/30/100"},
                            {"BM_LayOutForceFromLast", "BM_LayOutForce/300/1000"},
                            {"BM_Snapshot", "BM_BaselineCopyValues"},
                            {"BM_Paint", "BM_BaselinePaintLabel"},
                            {"BM_PaintZoomed", "BM_BaselinePaintLabel"},
                            {"BM_PaintPictureOnWorker", "BM_BaselinePaintLabel"},
                            {"BM_EditToDrawing", "BM_LayOutForce/300/1000"},
                            {"BM_SavePng", "BM_BaselinePngInOneGo"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
