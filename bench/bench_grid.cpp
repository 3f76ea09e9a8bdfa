// How the matrix grid copes with the largest document, 9999 nodes: the procedures
// between document and grid against plain memory baselines, the check on leaving,
// painting one viewport (with a spanning forest marked, too), and the memory the
// whole takes.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MemoryUse.h"
#include "RatioReporter.h"
#include "TreeCells.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr int kN = kMaxNodes;
constexpr std::size_t kCells = std::size_t(kN) * std::size_t(kN);

// Counts paint events of a widget, to know that a change has reached the screen.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return false;
    }
};

// The matrix grid as the main window has it: 585 x 585, cells 32 x 16, two fixed
// rows and columns.
struct GridWindow {
    QWidget window;
    StringGrid* grid;
    PaintCounter viewportPaints;
    std::optional<GridBinding> binding;

    GridWindow() {
        grid = new StringGrid(std::make_unique<IntegerCells>(2, 2), &window);
        grid->setDefaultColWidth(32);
        grid->setDefaultRowHeight(16);
        grid->setGeometry(8, 8, 585, 585);
        window.resize(700, 600);
        grid->viewport()->installEventFilter(&viewportPaints);
        binding.emplace(cells(), nullptr);
        MatrixInitialisieren(5);
        MatrixNullen();
    }

    IntegerCells& cells() { return grid->integerCells(); }

    void show() {
        if (window.isVisible()) return;
        window.show();
        // Painting starts once the window system has the window mapped.
        for (int i = 0; i < 1000 && !window.testAttribute(Qt::WA_Mapped); ++i)
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        BENCH_REQUIRE(window.testAttribute(Qt::WA_Mapped));
        QApplication::processEvents();
    }
    void hide() {
        window.hide();
        QApplication::processEvents();
    }
    // Runs the event loop until the viewport has been painted again.
    void processUntilPainted() {
        const int before = viewportPaints.paints;
        for (int i = 0; i < 1000 && viewportPaints.paints == before; ++i)
            QApplication::processEvents();
        BENCH_REQUIRE(viewportPaints.paints > before);
    }
};

GridWindow* gridWindow = nullptr;

GridWindow& window() {
    if (!gridWindow) gridWindow = new GridWindow;
    return *gridWindow;
}

// Weights of one or two digits, or of ten digits and a sign, too wide for a cell.
int32_t weight(int col, int row, bool wide) {
    return wide ? INT32_MIN + 1 + row + col : (row * 7 + col) % 100 + 1;
}

// A 9999-node document whose every weight is set, shown in the grid, no odd texts.
void makeFullDocument(bool wide = false) {
    GridWindow& w = window();
    const auto shown = [&](int c, int r) {
        return Matrix[c][r] == weight(c, r, wide) &&
               w.cells().values()[std::size_t(r) * kN + std::size_t(c)] == weight(c, r, wide);
    };
    if (NodeCount() == kN && w.cells().oddTextCount() == 0 && shown(0, 0) && shown(kN - 1, kN - 1))
        return;
    MatrixInitialisieren(kN);
    for (int r = 0; r < kN; ++r) {
        int32_t* row = Matrix.row(r);
        for (int c = 0; c < kN; ++c) row[c] = weight(c, r, wide);
    }
    MatrixAnzeigen();
}

// --- Memory --------------------------------------------------------------------

// Runs first, so that no earlier benchmark's buffers are part of the figures.
void BM_ResidentMemory(benchmark::State& state) {
    GridWindow& w = window();
    w.hide();
    MatrixInitialisieren(5);
    MatrixNullen();
    const long long before = MemoryUse::now().resident;
    MemoryUse::resetPeak();
    for (auto _ : state) {
        MatrixInitialisieren(kN);
        MatrixNullen();
        MatrixAnzeigen();
    }
    const MemoryUse after = MemoryUse::now();
    state.counters["RSS_before_MB"] = double(before) / (1 << 20);
    state.counters["VmRSS_MB"] = double(after.resident) / (1 << 20);
    state.counters["VmHWM_MB"] = double(after.peak) / (1 << 20);
    BENCH_REQUIRE(w.grid->model()->rowCount() == kN);
}
BENCHMARK(BM_ResidentMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

// --- MatrixInitialisieren + MatrixNullen -----------------------------------------

void BM_BaselineZeroedVector(benchmark::State& state) {
    std::optional<std::vector<int32_t>> cells;
    for (auto _ : state) {
        cells.emplace(kCells);
        benchmark::DoNotOptimize(cells->data());
        benchmark::ClobberMemory();
        // Giving the pages back is not part of the figure, as it is not below.
        state.PauseTiming();
        cells.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCells * sizeof(int32_t)));
}
BENCHMARK(BM_BaselineZeroedVector)->Unit(benchmark::kMillisecond);

void BM_InitialisierenNullen(benchmark::State& state) {
    window().hide();
    for (auto _ : state) {
        state.PauseTiming();
        MatrixInitialisieren(5);
        MatrixNullen();
        state.ResumeTiming();
        MatrixInitialisieren(kN);
        MatrixNullen();
    }
    BENCH_REQUIRE(NodeCount() == kN && window().cells().valueCount() == kCells);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCells * sizeof(int32_t)));
}
BENCHMARK(BM_InitialisierenNullen)->Unit(benchmark::kMillisecond);

// --- MatrixAnzeigen, MatrixUebernehmen -----------------------------------------------

void BM_BaselineMemcpy(benchmark::State& state) {
    std::vector<int32_t> from(kCells, 1);
    std::vector<int32_t> to(kCells, 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), kCells * sizeof(int32_t));
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCells * sizeof(int32_t)));
}
BENCHMARK(BM_BaselineMemcpy)->Unit(benchmark::kMillisecond);

void BM_MatrixAnzeigen(benchmark::State& state) {
    window().hide();
    makeFullDocument();
    for (auto _ : state) {
        MatrixAnzeigen();
        benchmark::ClobberMemory();
    }
    BENCH_REQUIRE(window().grid->cell(kN + 1, kN + 1) == QString::number(Matrix[kN - 1][kN - 1]));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCells * sizeof(int32_t)));
}
BENCHMARK(BM_MatrixAnzeigen)->Unit(benchmark::kMillisecond);

void BM_MatrixUebernehmen(benchmark::State& state) {
    window().hide();
    makeFullDocument();
    for (auto _ : state) {
        MatrixUebernehmen();
        benchmark::ClobberMemory();
    }
    BENCH_REQUIRE(window().cells().oddTextCount() == 0);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kCells * sizeof(int32_t)));
}
BENCHMARK(BM_MatrixUebernehmen)->Unit(benchmark::kMillisecond);

// --- RepairMatrixCells ----------------------------------------------------------

// Arg: how many cells, spread over the whole grid, hold text that is not integer
// text before the check.
void BM_RepairMatrixCells(benchmark::State& state) {
    window().hide();
    makeFullDocument();
    GridWindow& w = window();
    const int odd = int(state.range(0));
    const std::size_t step = odd > 0 ? kCells / std::size_t(odd) : 0;
    for (auto _ : state) {
        for (int i = 0; i < odd; ++i) {
            const std::size_t index = std::size_t(i) * step;
            w.cells().setTextQuietly(int(index % kN) + 2, int(index / kN) + 2, QStringLiteral("x"));
        }
        BENCH_REQUIRE(w.cells().oddTextCount() == std::size_t(odd));
        const auto start = std::chrono::steady_clock::now();
        const bool repaired = RepairMatrixCells();
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        BENCH_REQUIRE(repaired == (odd > 0));
    }
    BENCH_REQUIRE(w.cells().oddTextCount() == 0);
    // The repaired cells are 0 now; the next benchmark wants the full document back.
    MatrixAnzeigen();
}
BENCHMARK(BM_RepairMatrixCells)
    ->Arg(0)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// --- Painting ------------------------------------------------------------------------

enum Place { TopLeft, Middle, BottomRight };

void scrollTo(Place place) {
    StringGrid& grid = *window().grid;
    for (QScrollBar* bar : {grid.horizontalScrollBar(), grid.verticalScrollBar()}) {
        BENCH_REQUIRE(bar->maximum() > 0);
        bar->setValue(place == TopLeft ? 0 : place == Middle ? bar->maximum() / 2 : bar->maximum());
    }
    QApplication::processEvents();
    if (place != BottomRight) return;
    // At the end of the scroll range the last column and row are wholly in view, in
    // the cells and in the headers.
    const QRect viewport = grid.viewport()->rect();
    const QModelIndex last = grid.model()->index(kN - 1, kN - 1);
    BENCH_REQUIRE(viewport.contains(grid.visualRect(last)));
    const QHeaderView* top = grid.horizontalHeader();
    const QHeaderView* left = grid.verticalHeader();
    BENCH_REQUIRE(top->sectionViewportPosition(kN - 1) >= 0);
    BENCH_REQUIRE(top->sectionViewportPosition(kN - 1) + top->sectionSize(kN - 1) <=
                  top->viewport()->width());
    BENCH_REQUIRE(left->sectionViewportPosition(kN - 1) >= 0);
    BENCH_REQUIRE(left->sectionViewportPosition(kN - 1) + left->sectionSize(kN - 1) <=
                  left->viewport()->height());
    BENCH_REQUIRE(top->visualIndexAt(top->viewport()->width() - 1) == kN - 1);
    BENCH_REQUIRE(left->visualIndexAt(left->viewport()->height() - 1) == kN - 1);
}

// The whole grid widget through its paint events: cells, both headers, the corner
// and the scroll bars, into an image.
void BM_PaintRender(benchmark::State& state) {
    GridWindow& w = window();
    makeFullDocument(state.range(1) != 0);
    w.show();
    scrollTo(Place(state.range(0)));
    QImage image(w.grid->size(), QImage::Format_ARGB32_Premultiplied);
    const int before = w.viewportPaints.paints;
    for (auto _ : state) {
        w.grid->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    BENCH_REQUIRE(w.viewportPaints.paints - before >= state.iterations());
}
BENCHMARK(BM_PaintRender)
    ->ArgNames({"place", "wide"})
    ->ArgsProduct({{TopLeft, Middle, BottomRight}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// As the event loop does it after a scroll: the grid and every widget in it (cells,
// headers, corner, scroll bars) marked for repainting, then painted into the backing
// store and flushed to the (offscreen) screen. A repaint() of the grid alone would
// leave out its children.
void BM_PaintUpdate(benchmark::State& state) {
    GridWindow& w = window();
    makeFullDocument(state.range(1) != 0);
    w.show();
    scrollTo(Place(state.range(0)));
    StringGrid& grid = *w.grid;
    const int before = w.viewportPaints.paints;
    for (auto _ : state) {
        grid.update();
        for (QWidget* child : grid.findChildren<QWidget*>()) child->update();
        w.processUntilPainted();
    }
    BENCH_REQUIRE(w.viewportPaints.paints - before >= state.iterations());
}
BENCHMARK(BM_PaintUpdate)
    ->ArgNames({"place", "wide"})
    ->ArgsProduct({{TopLeft, Middle, BottomRight}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

// A column widened and fitted again at 9999 columns, scrolled to the middle, each
// time painted: against a repaint of the same view.
void BM_WidenAndFitColumn(benchmark::State& state) {
    GridWindow& w = window();
    makeFullDocument();
    w.show();
    scrollTo(Middle);
    StringGrid& grid = *w.grid;
    QHeaderView* header = grid.horizontalHeader();
    const int section = header->logicalIndexAt(header->viewport()->width() / 2);
    for (auto _ : state) {
        header->resizeSection(section, 120);
        w.processUntilPainted();
        grid.fitColumn(section + 2);
        w.processUntilPainted();
    }
    BENCH_REQUIRE(header->sectionSize(section) < 120);
    BENCH_REQUIRE(header->sectionSize(section + 1) == 32);
}
BENCHMARK(BM_WidenAndFitColumn)->Unit(benchmark::kMillisecond);

// --- Cells marked here and there ------------------------------------------------------

enum Mark { NoMark, SelectedRanges, OwnMark };

// The cells shown as the view's selection, one range per cell, as the grid once
// showed a path or forest.
void selectRanges(StringGrid& grid, const std::vector<QPoint>& cells) {
    QItemSelection selection;
    for (const QPoint& cell : cells) {
        const QModelIndex index = grid.model()->index(cell.y() - 2, cell.x() - 2);
        selection.select(index, index);
    }
    const QModelIndex first = selection.first().topLeft();
    grid.selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    grid.selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    grid.scrollTo(first);
}

void showMark(Mark mark, const std::vector<QPoint>& cells) {
    StringGrid& grid = *window().grid;
    if (mark == SelectedRanges)
        selectRanges(grid, cells);
    else if (mark == OwnMark)
        grid.markCells(cells);
}

void endMark() {
    StringGrid& grid = *window().grid;
    grid.selectArea(QRect(2, 2, 1, 1));
    BENCH_REQUIRE(grid.markedCells().isEmpty());
    BENCH_REQUIRE(grid.selectionModel()->selection().size() == 1);
}

// Repainting the viewport, scrolled to the middle, after a spanning tree's 19,996
// cells were marked: its cells as the selection's ranges (the baseline the view's isSelected()
// walks for every cell it paints), as the grid's own mark, and with no mark at all.
void BM_PaintMarked(benchmark::State& state) {
    GridWindow& w = window();
    makeFullDocument();
    w.show();
    const Mark mark = Mark(state.range(0));
    const std::vector<QPoint> cells = TreeCells(kN);
    showMark(mark, cells);
    scrollTo(Middle);
    StringGrid& grid = *w.grid;
    if (mark == SelectedRanges) BENCH_REQUIRE(grid.selectionModel()->selection().size() > 19000);
    if (mark == OwnMark) BENCH_REQUIRE(grid.markedCells().size() == cells.size());
    for (auto _ : state) {
        grid.viewport()->update();
        w.processUntilPainted();
    }
    endMark();
}
BENCHMARK(BM_PaintMarked)
    ->ArgNames({"mark"})
    ->Arg(NoMark)
    ->Arg(SelectedRanges)
    ->Arg(OwnMark)
    ->Unit(benchmark::kMillisecond);

// The click itself: marking the forest's cells, scrolling to the first and
// painting the viewport there, the old way and the grid's own.
void BM_MarkAndPaint(benchmark::State& state) {
    GridWindow& w = window();
    makeFullDocument();
    w.show();
    const Mark mark = Mark(state.range(0));
    const std::vector<QPoint> cells = TreeCells(kN);
    for (auto _ : state) {
        state.PauseTiming();
        endMark();
        scrollTo(TopLeft);
        w.grid->viewport()->update();
        w.processUntilPainted();
        state.ResumeTiming();
        showMark(mark, cells);
        w.processUntilPainted();
    }
    endMark();
}
BENCHMARK(BM_MarkAndPaint)
    ->ArgNames({"mark"})
    ->Arg(SelectedRanges)
    ->Arg(OwnMark)
    ->Unit(benchmark::kMillisecond);

// --- MatrixInitialisieren + MatrixNullen while the grid is shown -----------------------

void BM_InitialisierenNullenShown(benchmark::State& state) {
    GridWindow& w = window();
    w.show();
    for (auto _ : state) {
        state.PauseTiming();
        MatrixInitialisieren(5);
        MatrixNullen();
        w.processUntilPainted();
        state.ResumeTiming();
        MatrixInitialisieren(kN);
        MatrixNullen();
        w.processUntilPainted();
    }
    BENCH_REQUIRE(w.grid->model()->rowCount() == kN);
    // The document and the grid as the user sees them, painted.
    state.counters["VmRSS_MB"] = double(MemoryUse::now().resident) / (1 << 20);
}
BENCHMARK(BM_InitialisierenNullenShown)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return RunBenchmarks(argc, argv,
                         {{"BM_InitialisierenNullen", "BM_BaselineZeroedVector"},
                          {"BM_MatrixAnzeigen", "BM_BaselineMemcpy"},
                          {"BM_MatrixUebernehmen", "BM_BaselineMemcpy"},
                          {"BM_InitialisierenNullenShown", "BM_BaselineZeroedVector"},
                          {"BM_WidenAndFitColumn", "BM_PaintUpdate/place:1/wide:0"},
                          {"BM_PaintMarked/mark:1", "BM_PaintMarked/mark:0"},
                          {"BM_PaintMarked/mark:2", "BM_PaintMarked/mark:0"},
                          {"BM_MarkAndPaint/mark:2", "BM_MarkAndPaint/mark:1"}},
                         [] { delete gridWindow; });
}
