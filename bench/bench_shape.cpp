// Changing the shape of a 9999-node graph in the main window, from the key or menu
// entry to the end: a node inserted and deleted and each undone, the matrix
// transposed and made symmetric, and "Akzeptieren" with the sparse copy that lets
// it be undone. Beside each, the least such a command must do: move, or read, all
// 400 MB of weights once.

#include <benchmark/benchmark.h>

#include <QAction>
#include <QPushButton>
#include <QTest>
#include <cstring>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "RunningProgram.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "forms/UKantrel.h"
#include "toolkit/GridHistory.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr double kMB = 1 << 20;

// The program with a 9999-node matrix written in every page, both the grid and the
// document, as after an import.
struct BigWindow {
    RunningProgram program;

    BigWindow() {
        BENCH_REQUIRE(program.start());
        window().SEKnoten->setValue(kMaxNodes);
        window().BAkzeptieren->click();
        BENCH_REQUIRE(NodeCount() == kMaxNodes);
        for (int r = 0; r < kMaxNodes; ++r)
            for (int c = 0; c < kMaxNodes; ++c) Matrix.row(r)[c] = (r * 7 + c * 3) % 100;
        MatrixAnzeigen();
        grid().setFocus();
        grid().setCurrentCell(5000, 5000);
    }

    // The weights of the start again, in the grid (the working copy).
    void refill() {
        int32_t* values = cells().values();
        for (std::size_t r = 0; r < std::size_t(kMaxNodes); ++r)
            for (std::size_t c = 0; c < std::size_t(kMaxNodes); ++c)
                values[r * kMaxNodes + c] = int32_t((r * 7 + c * 3) % 100);
        cells().notifyValuesChanged();
    }

    TKantrel& window() { return *program.window(); }
    StringGrid& grid() { return *window().SGMatrix; }
    IntegerCells& cells() { return grid().integerCells(); }

    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        grid().setCurrentCell(5000, 5000);
        QTest::keyClick(&grid(), key, modifiers);
    }
    void undo() { QTest::keyClick(&grid(), Qt::Key_Z, Qt::ControlModifier); }
    void menu(const QString& caption) {
        for (QAction* action : grid().findChildren<QAction*>())
            if (action->text() == caption) return action->trigger();
        BENCH_REQUIRE(!"menu entry missing");
    }
};

BigWindow* big = nullptr;

BigWindow& bigWindow() {
    if (!big) big = new BigWindow;
    return *big;
}

// Times one part of each round, the rest untimed: the rounds start from the
// same graph. The memory figures are those of the timed part.
void measure(benchmark::State& state, const std::function<void()>& untimedBefore,
             const std::function<void()>& timed, const std::function<void()>& untimedAfter) {
    MemoryUse before;
    long long peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (untimedBefore) untimedBefore();
        QApplication::processEvents();
        before = MemoryUse::now();
        MemoryUse::resetPeak();
        state.ResumeTiming();
        timed();
        QApplication::processEvents();
        state.PauseTiming();
        peak = std::max(peak, MemoryUse::now().peak - before.resident);
        if (untimedAfter) untimedAfter();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["peak_growth_MB"] = double(peak) / kMB;
    state.counters["resident_MB"] = double(MemoryUse::now().resident) / kMB;
    state.counters["history_MB"] = double(bigWindow().grid().history().bytesHeld()) / kMB;
}

// At 9998 nodes, so that the insertion is allowed.
void BM_InsertNode(benchmark::State& state) {
    BigWindow& w = bigWindow();
    w.key(Qt::Key_Minus);
    BENCH_REQUIRE(NodeCount() == kMaxNodes - 1);
    measure(
        state, {}, [&] { w.key(Qt::Key_Plus); }, [&] { w.undo(); });
    BENCH_REQUIRE(NodeCount() == kMaxNodes - 1 && w.program.boxes.boxes.empty());
    w.undo();
    BENCH_REQUIRE(NodeCount() == kMaxNodes);
}
BENCHMARK(BM_InsertNode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UndoInsertNode(benchmark::State& state) {
    BigWindow& w = bigWindow();
    w.key(Qt::Key_Minus);
    measure(
        state, [&] { w.key(Qt::Key_Plus); }, [&] { w.undo(); }, {});
    BENCH_REQUIRE(NodeCount() == kMaxNodes - 1);
    w.undo();
    BENCH_REQUIRE(NodeCount() == kMaxNodes);
}
BENCHMARK(BM_UndoInsertNode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_DeleteNode(benchmark::State& state) {
    BigWindow& w = bigWindow();
    measure(
        state, {}, [&] { w.key(Qt::Key_Minus); }, [&] { w.undo(); });
    BENCH_REQUIRE(NodeCount() == kMaxNodes && w.program.boxes.boxes.empty());
    BENCH_REQUIRE(w.cells().text(9000, 8000) == QString::number((7998 * 7 + 8998 * 3) % 100));
}
BENCHMARK(BM_DeleteNode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_UndoDeleteNode(benchmark::State& state) {
    BigWindow& w = bigWindow();
    measure(
        state, [&] { w.key(Qt::Key_Minus); }, [&] { w.undo(); }, {});
    BENCH_REQUIRE(NodeCount() == kMaxNodes);
    BENCH_REQUIRE(w.cells().text(5001, 5001) == QString::number((4999 * 7 + 4999 * 3) % 100));
}
BENCHMARK(BM_UndoDeleteNode)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_Transpose(benchmark::State& state) {
    BigWindow& w = bigWindow();
    measure(state, {}, [&] { w.menu(QStringLiteral("Transponieren")); }, {});
    // Five times: transposed once more than not.
    BENCH_REQUIRE(w.cells().text(3, 2) == QString::number((1 * 7 + 0 * 3) % 100));
    w.undo();
    BENCH_REQUIRE(w.cells().text(3, 2) == QString::number((0 * 7 + 1 * 3) % 100));
}
BENCHMARK(BM_Transpose)->Unit(benchmark::kMillisecond)->Iterations(5);

// The upper triangle onto the lower one, which differs in most cells: asked first,
// and too large a step to undo (asked again).
void BM_Symmetrize(benchmark::State& state) {
    BigWindow& w = bigWindow();
    w.program.boxes.answer = true;
    measure(
        state, [&] { w.refill(); }, [&] { w.menu(QStringLiteral("Symmetrisch machen")); }, {});
    BENCH_REQUIRE(w.program.boxes.boxes.size() == 6);
    BENCH_REQUIRE(w.cells().lowerDifference().cells == 0);
    BENCH_REQUIRE(w.cells().text(2, 3) == QString::number(3));
    w.program.boxes.clear();
    w.refill();
}
BENCHMARK(BM_Symmetrize)->Unit(benchmark::kMillisecond)->Iterations(3);

// A few lower cells differ: the step keeps them and can be undone.
void BM_SymmetrizeFewCells(benchmark::State& state) {
    BigWindow& w = bigWindow();
    w.menu(QStringLiteral("Symmetrisch machen"));
    w.program.boxes.clear();
    measure(
        state,
        [&] {
            for (int k = 3; k < kMaxNodes; k += 100) w.cells().setText(2, k, QStringLiteral("-1"));
        },
        [&] { w.menu(QStringLiteral("Symmetrisch machen")); }, {});
    BENCH_REQUIRE(w.grid().undoStack().canUndo());
    BENCH_REQUIRE(w.program.boxes.boxes.size() == 3);
    w.program.boxes.clear();
    w.refill();
}
BENCHMARK(BM_SymmetrizeFewCells)->Unit(benchmark::kMillisecond)->Iterations(3);

// "Akzeptieren" of a 9999-node graph with 100 weights a row, and its undo: the
// copy kept of the graph before is the weights that are not 0.
std::size_t sparseGraph(BigWindow& w) {
    w.cells().zeroValues();
    std::size_t count = 0;
    for (int r = 0; r < kMaxNodes; ++r) {
        for (int c = r % 100; c < kMaxNodes; c += 100, ++count)
            w.cells().values()[std::size_t(r) * kMaxNodes + std::size_t(c)] = r + c + 1;
    }
    w.cells().notifyValuesChanged();
    return count;
}

void BM_ResetSparse(benchmark::State& state) {
    BigWindow& w = bigWindow();
    measure(
        state, [&] { sparseGraph(w); }, [&] { w.window().BAkzeptieren->click(); }, {});
    BENCH_REQUIRE(w.cells().nonZeroCount() == 0 && w.program.boxes.boxes.empty());
    state.counters["snapshot_MB"] = double(w.grid().history().bytesHeld()) / kMB;
}
BENCHMARK(BM_ResetSparse)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_UndoResetSparse(benchmark::State& state) {
    BigWindow& w = bigWindow();
    std::size_t weights = 0;
    measure(
        state,
        [&] {
            weights = sparseGraph(w);
            w.window().BAkzeptieren->click();
        },
        [&] { w.undo(); }, {});
    BENCH_REQUIRE(w.cells().nonZeroCount() == weights);
}
BENCHMARK(BM_UndoResetSparse)->Unit(benchmark::kMillisecond)->Iterations(3);

// Every weight moved by one cell, there and back on alternate rounds.
void BM_BaselineMoveAllValues(benchmark::State& state) {
    IntegerCells& cells = bigWindow().cells();
    const std::size_t count = cells.valueCount() - 1;
    bool forward = true;
    for (auto _ : state) {
        int32_t* values = cells.values();
        if (forward)
            std::memmove(values + 1, values, count * sizeof(int32_t));
        else
            std::memmove(values, values + 1, count * sizeof(int32_t));
        forward = !forward;
        benchmark::DoNotOptimize(values[0]);
    }
}
BENCHMARK(BM_BaselineMoveAllValues)->Unit(benchmark::kMillisecond)->Iterations(6);

void BM_BaselineReadAllValues(benchmark::State& state) {
    const IntegerCells& cells = bigWindow().cells();
    for (auto _ : state) {
        int32_t any = 0;
        for (std::size_t i = 0; i < cells.valueCount(); ++i) any |= cells.values()[i];
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_BaselineReadAllValues)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_InsertNode", "BM_BaselineMoveAllValues"},
                          {"BM_UndoInsertNode", "BM_BaselineMoveAllValues"},
                          {"BM_DeleteNode", "BM_BaselineMoveAllValues"},
                          {"BM_UndoDeleteNode", "BM_BaselineMoveAllValues"},
                          {"BM_Transpose", "BM_BaselineMoveAllValues"},
                          {"BM_Symmetrize", "BM_BaselineMoveAllValues"},
                          {"BM_SymmetrizeFewCells", "BM_BaselineReadAllValues"},
                          {"BM_ResetSparse", "BM_BaselineReadAllValues"},
                          {"BM_UndoResetSparse", "BM_BaselineReadAllValues"}},
                         [] { delete big; });
}
