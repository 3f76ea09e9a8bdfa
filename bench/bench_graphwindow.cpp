// The graph window at 9999 nodes: typing in the matrix grid with the window open
// against the same typing with it closed, the status line after one edit against
// the edit alone, opening the window, and the program's memory with it open.

#include <benchmark/benchmark.h>

#include <QLabel>
#include <QTest>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "RunningProgram.h"
#include "ScratchDirectory.h"
#include "document/GraphDocument.h"
#include "document/MatrixProcedures.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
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
// drawn again, or nothing.
void showDocument(benchmark::State& state, bool graphShown) {
    BigWindow& w = bigWindow();
    w.showGraph(graphShown);
    for (auto _ : state) {
        MatrixAnzeigen();
        QApplication::processEvents();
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

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_TypingGraphOpen", "BM_TypingGraphClosed"},
                          {"BM_EditWithStatusLine", "BM_EditAlone"},
                          {"BM_MatrixAnzeigenGraphOpen", "BM_MatrixAnzeigenGraphClosed"}},
                         [] { delete big; });
}
