// The graph window at 9999 nodes: typing in the matrix grid with the window open
// against the same typing with it closed, the status line after one edit against
// the edit alone, opening the window, the program's memory with it open, and the
// tab "Analyse" at work.

#include <benchmark/benchmark.h>
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <optional>
#include <random>
#include <utility>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "RunningProgram.h"
#include "ScratchDirectory.h"
#include "analysis/NodeTable.h"
#include "document/GraphDocument.h"
#include "document/MatrixProcedures.h"
#include "document/SliceTurn.h"
#include "forms/AnalysisView.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "toolkit/GridHistory.h"
#include "toolkit/OverviewView.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr int kN = kMaxNodes;
constexpr int kEdits = 20;  // typed weights per iteration

// The program with a 9999-node matrix, as "Akzeptieren" makes it.
struct BigWindow {
    ScratchDirectory dir;
    RunningProgram program;

    BigWindow() {
        BENCH_REQUIRE(dir.ready() && program.start());
        window().SEKnoten->setValue(kN);
        window().BAkzeptieren->click();
        BENCH_REQUIRE(grid().cells().colCount() == kN + 2);
    }

    TKantrel& window() { return *program.window(); }
    StringGrid& grid() { return *window().SGMatrix; }
    GraphWindow& graph() { return *window().graphWindow(); }

    void showGraph(bool shown) {
        if (graph().isVisible() == shown) return;
        graph().toggle();
        if (shown) BENCH_REQUIRE(QTest::qWaitForWindowExposed(&graph()));
        QApplication::processEvents();
        BENCH_REQUIRE(graph().isVisible() == shown);
    }
    // The window open with tab in front.
    void showTab(QWidget* tab) {
        showGraph(true);
        auto* tabs = graph().findChild<QTabWidget*>();
        BENCH_REQUIRE(tabs);
        tabs->setCurrentWidget(tab);
    }
};

BigWindow* big = nullptr;

BigWindow& bigWindow() {
    if (!big) big = new BigWindow;
    return *big;
}

// Both copies of the weights written in every page, as after typing or an import.
void writeEveryPage() {
    for (int r = 0; r < NodeCount(); ++r) std::fill(Matrix.row(r), Matrix.row(r) + NodeCount(), 0);
    MatrixAnzeigen();
}

// The memory at rest with the window open: after "Akzeptieren" and a few
// weights, and with both copies of the weights written in every page. Runs
// first, so that no other benchmark has written pages before.
void BM_ResidentMemoryGraphOpen(benchmark::State& state) {
    BigWindow& w = bigWindow();
    for (auto _ : state) {
        w.showGraph(true);
        for (const QPoint cell : {QPoint(2, 2), QPoint(5000, 700), QPoint(kN + 1, kN + 1)})
            w.grid().setCell(cell.x(), cell.y(), QStringLiteral("3"));
        QApplication::processEvents();
        state.counters["fresh_MB"] = double(MemoryUse::now().resident) / (1 << 20);
        writeEveryPage();
        QApplication::processEvents();
        state.counters["every_page_MB"] = double(MemoryUse::now().resident) / (1 << 20);
    }
    BENCH_REQUIRE(w.graph().isVisible());
}
BENCHMARK(BM_ResidentMemoryGraphOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

// Weights typed into cells far apart, each committed with Enter and painted, as
// a user types them.
void typeWeights(benchmark::State& state, bool graphShown) {
    BigWindow& w = bigWindow();
    w.showGraph(graphShown);
    w.grid().setFocus();
    int round = 0;
    for (auto _ : state) {
        ++round;
        for (int i = 0; i < kEdits; ++i) {
            const int col = 2 + (i * 4999 + round * 17) % kN;
            const int row = 2 + (i * 7919 + round * 13) % kN;
            w.grid().setCurrentCell(col, row);
            QTest::keyClicks(&w.grid(), QString::number(round % 90 + i + 1));
            QTest::keyClick(&w.grid(), Qt::Key_Return);
            QApplication::processEvents();
        }
    }
    BENCH_REQUIRE(w.graph().isVisible() == graphShown);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEdits);
}

void BM_TypingGraphClosed(benchmark::State& state) {
    typeWeights(state, false);
}
BENCHMARK(BM_TypingGraphClosed)->Unit(benchmark::kMillisecond);

void BM_TypingGraphOpen(benchmark::State& state) {
    typeWeights(state, true);
    const QString status = bigWindow().graph().statusText();
    BENCH_REQUIRE(status.startsWith(QStringLiteral("9.999 Knoten · ")));
    BENCH_REQUIRE(!status.contains(QStringLiteral("keine Kanten")));
}
BENCHMARK(BM_TypingGraphOpen)->Unit(benchmark::kMillisecond);

// One cell's text set, as the grid's editing sets it: with the window open, the
// status line has the new counts when the call returns.
void setOneCell(benchmark::State& state, bool graphShown) {
    BigWindow& w = bigWindow();
    w.showGraph(graphShown);
    // The counting of the window just opened ends first.
    (void)w.graph().statistics();
    int value = 0;
    for (auto _ : state) {
        ++value;
        w.grid().setCell(5002, 4001, QString::number(-1000000 - value));
    }
    if (graphShown)
        BENCH_REQUIRE(w.graph().statusLine()->text().contains(
            QStringLiteral("−") + QLocale(QLocale::German).toString(1000000 + value)));
}

void BM_EditWithStatusLine(benchmark::State& state) {
    setOneCell(state, true);
}
BENCHMARK(BM_EditWithStatusLine)->Unit(benchmark::kMicrosecond);

void BM_EditAlone(benchmark::State& state) {
    setOneCell(state, false);
}
BENCHMARK(BM_EditAlone)->Unit(benchmark::kMicrosecond);

// The document shown anew in the grid, as after an import: everything counted and
// drawn again, or nothing, until the work in slices between events has ended.
void showDocument(benchmark::State& state, bool graphShown) {
    BigWindow& w = bigWindow();
    w.showGraph(graphShown);
    for (auto _ : state) {
        MatrixAnzeigen();
        do QApplication::processEvents();
        while (SliceTurn::anyRequested());
    }
    BENCH_REQUIRE(w.graph().isVisible() == graphShown);
}

void BM_MatrixAnzeigenGraphOpen(benchmark::State& state) {
    showDocument(state, true);
}
BENCHMARK(BM_MatrixAnzeigenGraphOpen)->Unit(benchmark::kMillisecond);

void BM_MatrixAnzeigenGraphClosed(benchmark::State& state) {
    showDocument(state, false);
}
BENCHMARK(BM_MatrixAnzeigenGraphClosed)->Unit(benchmark::kMillisecond);

// Opening the window counts everything and draws the whole matrix once.
void BM_OpenGraphWindow(benchmark::State& state) {
    BigWindow& w = bigWindow();
    for (auto _ : state) {
        state.PauseTiming();
        w.showGraph(false);
        state.ResumeTiming();
        w.graph().toggle();
        w.graph().overview()->viewport()->repaint();
    }
    BENCH_REQUIRE(w.graph().isVisible());
}
BENCHMARK(BM_OpenGraphWindow)->Unit(benchmark::kMillisecond)->Iterations(5);

// The CPU time of the calling thread, in milliseconds since the last restart().
class ThreadTime {
public:
    ThreadTime() { restart(); }
    double restart() {
        timespec now{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        const double elapsed =
            double(now.tv_sec - last_.tv_sec) * 1e3 + double(now.tv_nsec - last_.tv_nsec) / 1e6;
        last_ = now;
        return elapsed;
    }

private:
    timespec last_{};
};

// The longest the GUI thread goes without serving its events while it runs (the
// gaps of a 1 ms timer), and the most of such a gap it spends working itself (the
// rest it waits for a core, which computations' threads and the machine's other
// load hold).
class GuiGaps {
public:
    GuiGaps() {
        tick_.setTimerType(Qt::PreciseTimer);
        tick_.setInterval(1);
        QObject::connect(&tick_, &QTimer::timeout, [this] {
            const double busy = threadTime_.restart();
            longest_ = std::max(longest_, sinceTick_.restart());
            longestBusy_ = std::max(longestBusy_, busy);
        });
        threadTime_.restart();
        sinceTick_.start();
        tick_.start();
    }
    double longestGapMs() const { return double(longest_); }
    double longestBusyMs() const { return longestBusy_; }

private:
    QTimer tick_;
    QElapsedTimer sinceTick_;
    ThreadTime threadTime_;
    qint64 longest_ = 0;
    double longestBusy_ = 0;
};

// A million weights at random, once.
void placeMillionWeights() {
    static bool placed = false;
    if (std::exchange(placed, true)) return;
    std::mt19937_64 random(25);
    for (int count = 0; count < 1000000;) {
        int32_t& weight = Matrix.row(int(random() % kN))[random() % kN];
        if (weight != 0) continue;
        weight = int32_t(1 + random() % 999);
        ++count;
    }
    MatrixAnzeigen();
}

// Until the tab "Analyse" has computed what it was asked for.
void settleAnalysis(AnalysisView& view) {
    do QApplication::processEvents(QEventLoop::AllEvents, 5);
    while (view.isBusy());
}

// The tab "Analyse" in front at 10^6 edges, everything it computes by itself done.
AnalysisView& analysisDone() {
    BigWindow& w = bigWindow();
    AnalysisView& view = *w.graph().analysis();
    w.showTab(&view);
    placeMillionWeights();
    settleAnalysis(view);
    return view;
}

// Everything the tab "Analyse" computes, at 10^6 edges, with a path asked for and
// an edit after it: the longest the GUI thread went without serving its events
// meanwhile (the gaps of a 1 ms timer), and the most of such a gap it spent
// working itself (the rest it waited for a core, which the computation's threads
// and the machine's other load hold); the program's memory at its peak and at
// rest after.
void BM_AnalysisInWindow(benchmark::State& state) {
    BigWindow& w = bigWindow();
    AnalysisView& view = analysisDone();
    const auto settle = [&] { settleAnalysis(view); };
    for (auto _ : state) {
        const double restBefore = double(MemoryUse::now().resident);
        MemoryUse::resetPeak();
        std::optional<GuiGaps> gaps(std::in_place);
        view.recompute();
        settle();
        view.findChild<QLineEdit*>(QStringLiteral("PathFrom"))->setText(QStringLiteral("1"));
        view.findChild<QLineEdit*>(QStringLiteral("PathTo"))->setText(QStringLiteral("9999"));
        view.findPath();
        settle();
        // Degrees, strengths and components come again by themselves after an edit.
        QElapsedTimer sinceEdit;
        sinceEdit.start();
        w.grid().setCell(7, 9, QStringLiteral("5"));
        BENCH_REQUIRE(view.isBusy());
        settle();
        state.counters["edit_to_cheap_ms"] = double(sinceEdit.elapsed());
        state.counters["longest_gui_gap_ms"] = gaps->longestGapMs();
        state.counters["longest_gui_busy_ms"] = gaps->longestBusyMs();
        gaps.reset();
        state.counters["before_MB"] = restBefore / (1 << 20);
        state.counters["peak_MB"] = double(MemoryUse::now().peak) / (1 << 20);
        state.counters["rest_MB"] = double(MemoryUse::now().resident) / (1 << 20);
    }
    BENCH_REQUIRE(view.table() && view.table()->hasMeasures);
}
BENCHMARK(BM_AnalysisInWindow)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Ctrl+A and Ctrl+C in the node table of 9999 nodes: the GUI thread's time until
// the clipboard holds its lines.
void BM_CopyNodeTable(benchmark::State& state) {
    AnalysisView& view = analysisDone();
    auto* table = view.findChild<QTableView*>();
    BENCH_REQUIRE(table && table->model()->rowCount() == kN);
    table->selectAll();
    QAction* copy = nullptr;
    for (QAction* action : table->actions())
        if (action->shortcut() == QKeySequence(QKeySequence::Copy)) copy = action;
    BENCH_REQUIRE(copy);
    for (auto _ : state) copy->trigger();
    BENCH_REQUIRE(QGuiApplication::clipboard()->text().count(u'\n') == kN + 1);
}
BENCHMARK(BM_CopyNodeTable)->Unit(benchmark::kMillisecond);

// "Exportieren…" of the node table of 9999 nodes, once its file is chosen: the
// CSV file written and made durable, on the GUI thread.
void BM_ExportNodeTable(benchmark::State& state) {
    const AnalysisView& view = analysisDone();
    BENCH_REQUIRE(view.table());
    QTemporaryDir dir;
    const std::string path =
        QFile::encodeName(dir.filePath(QStringLiteral("nodes.csv"))).toStdString();
    for (auto _ : state) WriteNodeTableCsv(path, *view.table());
}
BENCHMARK(BM_ExportNodeTable)->Unit(benchmark::kMillisecond);

// "Knoten ordnen nach" → "Grad" at 10^6 edges with the window open, the overview
// in view (0) or the tab "Analyse" (1), or with the window closed (2), and its
// undo: the longest the GUI thread went without serving its events and the most
// of that it worked, from the click until the order is applied and counted and the
// view drawn anew; and the same for Ctrl+Z, whose cells are copied between events
// in the same way. The program's memory before, at its peak, and at rest a second
// later.
void BM_OrderInWindow(benchmark::State& state) {
    BigWindow& w = bigWindow();
    const bool windowOpen = state.range(0) < 2;
    w.showGraph(windowOpen);
    QWidget* view = &w.grid();
    if (windowOpen) {
        view = state.range(0) == 0 ? static_cast<QWidget*>(w.graph().overview())
                                   : static_cast<QWidget*>(w.graph().analysis());
        w.showTab(view);
    }
    placeMillionWeights();
    QApplication::processEvents();
    QAction* byDegree = nullptr;
    for (QAction* action : w.grid().findChildren<QAction*>())
        if (action->text() == u"Grad") byDegree = action;
    BENCH_REQUIRE(byDegree);
    for (auto _ : state) {
        state.counters["before_MB"] = double(MemoryUse::now().resident) / (1 << 20);
        MemoryUse::resetPeak();
        std::optional<GuiGaps> gaps(std::in_place);
        byDegree->trigger();
        do QApplication::processEvents(QEventLoop::AllEvents, 5);
        while (w.window().orderingNodes());
        view->repaint();
        QApplication::processEvents();
        state.counters["order_gui_gap_ms"] = gaps->longestGapMs();
        state.counters["order_gui_busy_ms"] = gaps->longestBusyMs();
        gaps.emplace();
        w.grid().undo();
        while (w.grid().history().pending()) QApplication::processEvents(QEventLoop::AllEvents, 5);
        view->repaint();
        QApplication::processEvents();
        state.counters["undo_gui_gap_ms"] = gaps->longestGapMs();
        state.counters["undo_gui_busy_ms"] = gaps->longestBusyMs();
        state.counters["peak_MB"] = double(MemoryUse::now().peak) / (1 << 20);
        QTest::qWait(1000);
        state.counters["rest_MB"] = double(MemoryUse::now().resident) / (1 << 20);
    }
}
BENCHMARK(BM_OrderInWindow)
    ->ArgName("view")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_TypingGraphOpen", "BM_TypingGraphClosed"},
                          {"BM_EditWithStatusLine", "BM_EditAlone"},
                          {"BM_MatrixAnzeigenGraphOpen", "BM_MatrixAnzeigenGraphClosed"}},
                         [] { delete big; });
}
