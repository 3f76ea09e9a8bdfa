// Editing a 9999-node matrix grid as in a spreadsheet: pasting and copying a block of
// 1000 x 1000 cells, undoing and redoing the paste, clearing the whole grid or the
// cells of a marked spanning tree, and the memory the undo history holds for such
// steps.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QUndoStack>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "TreeCells.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/MatrixOverview.h"
#include "document/MatrixProcedures.h"
#include "document/MatrixStatistics.h"
#include "document/NodeSearch.h"
#include "document/SlicedCounts.h"
#include "document/changes/BlockChange.h"
#include "toolkit/GridHistory.h"
#include "toolkit/MessageBox.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr int kBlock = 1000;

// The matrix grid at 9999 nodes, as the main window has it.
struct EditedGrid {
    StringGrid grid{std::make_unique<IntegerCells>(2, 2)};
    GridBinding binding{cells(), nullptr};

    EditedGrid() {
        grid.setDefaultColWidth(32);
        grid.setDefaultRowHeight(16);
        grid.resize(585, 585);
        MatrixInitialisieren(kMaxNodes);
        MatrixNullen();
        grid.show();
        QApplication::processEvents();
    }

    IntegerCells& cells() { return grid.integerCells(); }
};

EditedGrid* edited = nullptr;

EditedGrid& editedGrid() {
    if (!edited) edited = new EditedGrid;
    return *edited;
}

// The whole program's memory at its largest: both copies of a 9999-node document
// written in every page, and the history full. Runs first, so that no other
// benchmark's texts are part of the figure.
void BM_ResidentMemoryWithFullHistory(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    for (auto _ : state) {
        for (int r = 0; r < kMaxNodes; ++r) std::fill(Matrix.row(r), Matrix.row(r) + kMaxNodes, 1);
        MatrixAnzeigen();  // a fresh history
        const QRect block(2, 2, 2000, 2000);
        for (int step = 0; step < 10; ++step)
            w.grid.changeCells(QStringLiteral("Löschen"),
                               std::make_unique<BlockChange>(SavedArea(w.cells().saveBlock(block))),
                               [&] { w.cells().fill(block, QString::number(step)); });
    }
    BENCH_REQUIRE(w.grid.history().bytesHeld() > w.grid.history().budget() * 3 / 4);
    state.counters["history_MB"] = double(w.grid.history().bytesHeld()) / 1e6;
    state.counters["resident_MB"] = double(MemoryUse::now().resident) / 1e6;
}
BENCHMARK(BM_ResidentMemoryWithFullHistory)->Iterations(1)->Unit(benchmark::kMillisecond);

// 1000 x 1000 weights of one to three digits, a tenth of them negative, as a
// spreadsheet copies them.
const QString& blockText() {
    static const QString text = [] {
        QString out;
        for (int row = 0; row < kBlock; ++row) {
            for (int col = 0; col < kBlock; ++col) {
                if (col) out += u'\t';
                const int value = (row * 31 + col * 17) % 1000;
                out += QString::number(value % 10 == 0 ? -value : value);
            }
            out += u'\n';
        }
        return out;
    }();
    return text;
}

// The least any paste must do: find the fields and read each as a number.
void BM_BaselineReadFields(benchmark::State& state) {
    const QString& text = blockText();
    std::vector<int32_t> values(std::size_t(kBlock) * kBlock);
    for (auto _ : state) {
        std::size_t i = 0;
        for (const QStringView line : QStringView(text).tokenize(u'\n', Qt::SkipEmptyParts))
            for (const QStringView field : line.tokenize(u'\t'))
                values[i++] = TryStrToInt(field).value_or(0);
        benchmark::DoNotOptimize(values.data());
        BENCH_REQUIRE(i == values.size());
    }
}
BENCHMARK(BM_BaselineReadFields)->Unit(benchmark::kMillisecond);

void BM_Paste(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    QGuiApplication::clipboard()->setText(blockText());
    for (auto _ : state) {
        w.grid.undoStack().clear();
        w.grid.setCurrentCell(2, 2);
        w.grid.paste();
        QApplication::processEvents();
    }
    BENCH_REQUIRE(w.grid.cell(3, 2) == QStringLiteral("17"));
    BENCH_REQUIRE(w.grid.cell(kBlock + 1, kBlock + 1) ==
                  QString::number((999 * 31 + 999 * 17) % 1000));
    BENCH_REQUIRE(w.grid.undoStack().count() == 1);
    state.counters["history_MB"] = double(w.grid.history().bytesHeld()) / 1e6;
}
BENCHMARK(BM_Paste)->Unit(benchmark::kMillisecond);

void BM_UndoRedoPaste(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    BENCH_REQUIRE(w.grid.undoStack().canUndo());
    for (auto _ : state) {
        w.grid.undo();
        w.grid.redo();
        QApplication::processEvents();
    }
    BENCH_REQUIRE(w.grid.cell(3, 2) == QStringLiteral("17"));
}
BENCHMARK(BM_UndoRedoPaste)->Unit(benchmark::kMillisecond);

void BM_Copy(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    w.grid.selectArea(QRect(2, 2, kBlock, kBlock));
    for (auto _ : state) w.grid.copy();
    BENCH_REQUIRE(QGuiApplication::clipboard()->text() == blockText());
}
BENCHMARK(BM_Copy)->Unit(benchmark::kMillisecond);

// Ctrl+A, Delete on a grid of weights: too large for the history, so it asks first
// and keeps nothing.
void BM_ClearEverything(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    SetBoxPresenter([](BoxKind, const QString&, const QString&, QString*) { return true; });
    for (auto _ : state) {
        state.PauseTiming();
        w.cells().fill(w.cells().valueArea(), u"1");
        w.grid.cells().setText(5, 5, QStringLiteral("x"));
        w.grid.selectAll();
        state.ResumeTiming();
        w.grid.clearSelected();
        QApplication::processEvents();
    }
    SetBoxPresenter({});
    BENCH_REQUIRE(w.grid.cell(5, 5) == QStringLiteral("0"));
    BENCH_REQUIRE(w.grid.undoStack().count() == 0);
}
BENCHMARK(BM_ClearEverything)->Unit(benchmark::kMillisecond);

// Ctrl+A, Delete on a 9999-node grid that holds four weights, the box answered
// when one comes.
void BM_DeleteFourWeights(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    Matrix.fillZero();
    MatrixAnzeigen();
    int boxes = 0;
    SetBoxPresenter([&](BoxKind, const QString&, const QString&, QString*) {
        ++boxes;
        return true;
    });
    const QPoint weights[] = {{2, 2}, {500, 9000}, {9000, 500}, {kMaxNodes + 1, kMaxNodes + 1}};
    for (auto _ : state) {
        state.PauseTiming();
        w.grid.undoStack().clear();
        for (const QPoint cell : weights)
            w.grid.cells().setText(cell.x(), cell.y(), QStringLiteral("7"));
        w.grid.selectAll();
        state.ResumeTiming();
        w.grid.clearSelected();
        QApplication::processEvents();
    }
    SetBoxPresenter({});
    BENCH_REQUIRE(w.grid.cell(500, 9000) == QStringLiteral("0"));
    state.counters["boxes"] = boxes;
    state.counters["steps"] = w.grid.undoStack().count();
    state.counters["history_MB"] = double(w.grid.history().bytesHeld()) / 1e6;
}
BENCHMARK(BM_DeleteFourWeights)->Unit(benchmark::kMillisecond);

// Delete with a spanning tree of the 9999 nodes marked (19,996 weights here and
// there): one step of the history; with counts:1, counted as the graph window
// counts, until the counts are made, and the longest slice of that counting.
void BM_DeleteMarkedTree(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    Matrix.fillZero();
    MatrixAnzeigen();
    const std::vector<QPoint> tree = TreeCells(kMaxNodes);
    std::optional<SlicedCounts> counts;
    if (state.range(0)) counts.emplace(w.cells(), [] {});
    const auto counted = [&] {
        while (counts && counts->reading()) QApplication::processEvents();
    };
    for (auto _ : state) {
        state.PauseTiming();
        w.grid.undoStack().clear();
        for (const QPoint cell : tree) w.cells().setTextQuietly(cell.x(), cell.y(), u"7");
        w.cells().notifyValuesChanged();
        w.grid.markCells(tree);
        counted();
        BENCH_REQUIRE(!counts || counts->statistics().counts().graphEdges() == kMaxNodes - 1);
        state.ResumeTiming();
        w.grid.clearSelected();
        QApplication::processEvents();
        counted();
    }
    BENCH_REQUIRE(w.grid.cell(tree.back().x(), tree.back().y()) == QStringLiteral("0"));
    BENCH_REQUIRE(!counts || counts->statistics().counts().graphEdges() == 0);
    BENCH_REQUIRE(w.grid.undoStack().count() == 1);
    state.counters["history_MB"] = double(w.grid.history().bytesHeld()) / 1e6;
    if (counts)
        state.counters["longest_slice_ms"] = double(counts->longestSliceNanoseconds()) / 1e6;
}
BENCHMARK(BM_DeleteMarkedTree)->ArgName("counts")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The history full of one-cell edits and blocks, as long as the user goes on.
void BM_HistoryAtItsBound(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    w.grid.undoStack().clear();
    const QRect block(2, 2, 2000, 2000);  // 16 MB a step: two fit
    for (auto _ : state) {
        for (int step = 0; step < 10; ++step)
            w.grid.changeCells(QStringLiteral("Löschen"),
                               std::make_unique<BlockChange>(SavedArea(w.cells().saveBlock(block))),
                               [&] { w.cells().fill(block, QString::number(step)); });
    }
    BENCH_REQUIRE(w.grid.history().bytesHeld() <= w.grid.history().budget());
    state.counters["history_MB"] = double(w.grid.history().bytesHeld()) / 1e6;
    state.counters["steps"] = w.grid.undoStack().count();
}
BENCHMARK(BM_HistoryAtItsBound)->Iterations(1)->Unit(benchmark::kMillisecond);

// F3 on a 9999-node matrix of zeros written in every page, whose one weight is
// the current cell: the search reads all 10^8 cells before it comes round to it.
void BM_NextWeightAcrossEverything(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    Matrix.fillZero();
    MatrixAnzeigen();
    w.cells().setText(2, 2, QStringLiteral("5"));
    for (auto _ : state) benchmark::DoNotOptimize(w.cells().nextWeight(QPoint(2, 2)));
    BENCH_REQUIRE(w.cells().nextWeight(QPoint(2, 2)) == QPoint(2, 2));
}
BENCHMARK(BM_NextWeightAcrossEverything)->Unit(benchmark::kMillisecond);

// Reading the 400 MB of values once, with no early end.
void BM_BaselineReadAllValues(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    const IntegerCells& cells = w.cells();
    for (auto _ : state) {
        int32_t any = 0;
        for (std::size_t i = 0; i < cells.valueCount(); ++i) any |= cells.values()[i];
        benchmark::DoNotOptimize(any);
    }
}
BENCHMARK(BM_BaselineReadAllValues)->Unit(benchmark::kMillisecond);

// The overview of a 9999-node matrix with a weight in every 97th cell, every page
// written, in 600 x 600 pixels: from scratch, and after one cell's edit.
void BM_OverviewFromScratch(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    int32_t* values = w.cells().values();
    for (std::size_t i = 0; i < w.cells().valueCount(); ++i)
        values[i] = i % 97 == 0 ? int32_t(i % 1000) - 500 : 0;
    MatrixOverview overview;
    for (auto _ : state) overview.rebuild(w.cells(), 600, 600);
    BENCH_REQUIRE(overview.cellsPerBlock() == 17 && overview.largestMagnitude() == 500);
}
BENCHMARK(BM_OverviewFromScratch)->Unit(benchmark::kMillisecond);

void BM_OverviewAfterOneEdit(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    MatrixOverview overview;
    overview.rebuild(w.cells(), 600, 600);
    int value = 0;
    for (auto _ : state) {
        w.cells().setText(5000, 5000, QString::number(1000 + ++value));
        overview.update(w.cells(), QRect(5000, 5000, 1, 1));
    }
    BENCH_REQUIRE(overview.block(4998 / 17, 4998 / 17).strongest == 1000 + value);
}
BENCHMARK(BM_OverviewAfterOneEdit)->Unit(benchmark::kMicrosecond);

// The counts of the graph's status line for that matrix: from scratch (every
// cell, and every pair of cells across the diagonal), and after one cell's edit.
void BM_CountsFromScratch(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    int32_t* values = w.cells().values();
    for (std::size_t i = 0; i < w.cells().valueCount(); ++i)
        values[i] = i % 97 == 0 ? int32_t(i % 1000) - 500 : 0;
    MatrixStatistics statistics;
    for (auto _ : state) statistics.rebuild(w.cells());
    BENCH_REQUIRE(statistics.counts().nodes == kMaxNodes && !statistics.symmetric());
}
BENCHMARK(BM_CountsFromScratch)->Unit(benchmark::kMillisecond);

void BM_CountsAfterOneEdit(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    MatrixStatistics statistics;
    statistics.rebuild(w.cells());
    int value = 0;
    for (auto _ : state) {
        w.cells().setText(5000, 3000, QString::number(-100000 - ++value));
        statistics.update(w.cells(), QRect(5000, 3000, 1, 1));
    }
    BENCH_REQUIRE(statistics.counts().smallest == -100000 - value);
}
BENCHMARK(BM_CountsAfterOneEdit)->Unit(benchmark::kMicrosecond);

// Ctrl+G by a name only the last node has, asked from the first: every name is
// looked at.
void BM_GoToNodeByName(benchmark::State& state) {
    EditedGrid& w = editedGrid();
    const QString name = QStringLiteral("Zielknoten");
    w.cells().setText(0, kMaxNodes + 1, name);
    const GridCells& cells = w.cells();
    int node = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            node = FindNode(name, kMaxNodes, 1, [&](int k) { return cells.text(0, k + 1); }));
    BENCH_REQUIRE(node == kMaxNodes);
}
BENCHMARK(BM_GoToNodeByName)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_Paste", "BM_BaselineReadFields"},
                          {"BM_NextWeightAcrossEverything", "BM_BaselineReadAllValues"},
                          {"BM_OverviewFromScratch", "BM_BaselineReadAllValues"},
                          {"BM_CountsFromScratch", "BM_BaselineReadAllValues"},
                          {"BM_DeleteFourWeights", "BM_BaselineReadAllValues"},
                          {"BM_DeleteMarkedTree/counts:1", "BM_CountsFromScratch"}},
                         [] { delete edited; });
}
