/*
 * Draws the matrix of a grid as a picture that can be zoomed, and moves the grid when the picture
 * is clicked. Cell changes gather in changed_, or start a sliced computation when they cover all
 * that is shown; refresh, run before painting and before a tooltip, then brings overview_,
 * colours_ and image_ up to date in that order. image_ holds one pixel per block, which paintEvent
 * stretches and draws lines, values and marks over. scale_ and the scroll bars decide which cells
 * are shown, so layOut has to follow a change of the view's size or of the matrix. The view
 * watches the cells only while it is shown.
 */
#include "toolkit/OverviewView.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/SlicedRead.h"
#include "document/WorkerPool.h"
#include "toolkit/CellText.h"
#include "toolkit/ShownText.h"
#include "toolkit/StringGrid.h"

namespace {

constexpr int kMaxPixelsPerCell = 64;
// From this many pixels a cell on, lines part the cells, and the values are drawn.
constexpr int kLinePixels = 6;
// Well above one pixel per cell, so paintValues can count on a block being a single cell.
constexpr int kValuePixels = 20;
// Room around the cells for the outline of the part the grid shows.
constexpr int kGap = 3;
// The least room between two node numbers along an axis.
constexpr int kLabelSpacing = 48;
// More areas waiting than this are taken together.
constexpr std::size_t kMaxChangedAreas = 32;

const QColor kOutline(0, 150, 0);
constexpr uint32_t kEmpty = 0xFFFFFFFF;  // a block without weights

// Rows of blocks in parts on the worker pool: the 300,000 blocks of a 9999-node
// overview took the GUI thread 10 ms on one core.
constexpr std::size_t kRowsAtOnce = 16;

// Calls row for top to bottom, both included: 3 and 5 give three calls, and an empty area, whose
// bottom is top - 1, gives none. Several rows may run at once, so row must write to nothing but
// its own row.
void forBlockRows(int top, int bottom, const std::function<void(int by)>& row) {
    WorkerPool::ForRanges(std::size_t(std::max(0, bottom - top + 1)), kRowsAtOnce,
                          [&](std::size_t begin, std::size_t end) {
                              for (std::size_t k = begin; k < end; ++k) row(top + int(k));
                          });
}

// Copies the colours of the blocks of blockArea into image, a pixel for each. A
// block of one pixel is hard to see alone: with a spread of 1, each coloured block
// also colours the empty blocks around it, the darkest one winning.
void paintBlocks(QImage& image, const std::vector<uint32_t>& colours, int cols, int rows,
                 const QRect& blockArea, int spread) {
    // Grown by the spread because an empty block takes its colour from its neighbours: when block
    // (4,4) changes, (3,3) to (5,5) are drawn again. The cut with the whole image keeps the writes
    // inside its memory.
    const QRect shown =
        blockArea.adjusted(-spread, -spread, spread, spread) & QRect(0, 0, cols, rows);
    const auto colourAt = [&](int bx, int by) {
        return colours[std::size_t(by) * std::size_t(cols) + std::size_t(bx)];
    };
    // Measured by the weakest of the three channels, so a full red counts as 255, as dark as
    // black. kEmpty has all channels at 255 and counts 0, so a neighbour with any colour beats it.
    const auto darkness = [](uint32_t colour) {
        return 255 - std::min({(colour >> 16) & 255u, (colour >> 8) & 255u, colour & 255u});
    };
    uchar* const bits = image.bits();  // detached here, not on the helpers
    const qsizetype bytesPerLine = image.bytesPerLine();
    forBlockRows(shown.top(), shown.bottom(), [&](int by) {
        auto* line = reinterpret_cast<uint32_t*>(bits + by * bytesPerLine);
        for (int bx = shown.left(); bx <= shown.right(); ++bx) {
            uint32_t colour = colourAt(bx, by);
            // The neighbours are read from colours, not from the image being written. A colour
            // therefore spreads one block and no further, and the helpers don't depend on which of
            // them finishes a row first.
            if (colour == kEmpty && spread > 0) {
                for (int y = std::max(0, by - 1); y <= std::min(rows - 1, by + 1); ++y)
                    for (int x = std::max(0, bx - 1); x <= std::min(cols - 1, bx + 1); ++x)
                        if (darkness(colourAt(x, y)) > darkness(colour)) colour = colourAt(x, y);
            }
            line[bx] = colour;
        }
    });
}
const QColor kCellLine(224, 224, 224);

// The colour of block (bx, by) of overview, by its strongest weight on a scale up
// to largest, or by how many of its cells have a weight.
uint32_t blockColour(const MatrixOverview& overview, int bx, int by, OverviewView::ColorBy colorBy,
                     uint32_t largest) {
    // The block's full number of cells is handed over, 9 at 3 cells a side, also for a block cut
    // off at the right or bottom edge. The product is formed in 64 bits so that a large block
    // can't overflow it.
    if (colorBy == OverviewView::ColorBy::Density)
        return MatrixOverview::densityColor(
            overview.block(bx, by), int64_t(overview.cellsPerBlock()) * overview.cellsPerBlock());
    return MatrixOverview::color(overview.block(bx, by), largest);
}

// The colours of the blocks of blockArea of overview into colours, row after row
// of overview's blocks.
void colourBlocks(const MatrixOverview& overview, OverviewView::ColorBy colorBy, uint32_t largest,
                  const QRect& blockArea, std::vector<uint32_t>& colours) {
    // colours is indexed over the whole overview even when blockArea is small, so it must already
    // have an entry for every block. Each row of blocks writes its own stretch of it, which lets
    // the rows run side by side.
    const std::size_t cols = std::size_t(overview.cols());
    forBlockRows(blockArea.top(), blockArea.bottom(), [&](int by) {
        for (int bx = blockArea.left(); bx <= blockArea.right(); ++bx)
            colours[std::size_t(by) * cols + std::size_t(bx)] =
                blockColour(overview, bx, by, colorBy, largest);
    });
}

// The step between labelled node numbers: 1, 2 or 5 times a power of 10, at least least.
int labelStep(double least) {
    // Tries 1, 2, 5, 10, 20, 50 and so on: a least of 96 gives 100, and 0.75 gives 1.
    for (int step = 1;; step *= 10) {
        for (const int factor : {1, 2, 5})
            if (step * factor >= least) return step * factor;
        // Ends the search while the products still fit an int: once step is 10,000,000 and 5 times
        // that is too small, the result is 100,000,000 whatever least is.
        if (step > 1000000) return step * 10;
    }
}

}  // namespace

// The blocks of the overview computed again in slices (see SlicedRead), a band of
// block rows at a time, after a change of all the cells they cover: at 9999 nodes
// computing them in one go held the GUI thread up for about 25 ms. done is called
// once they are all computed, the layout of the blocks unchanged.
class OverviewBlocksRead : public SlicedRead {
public:
    OverviewBlocksRead(IntegerCells& cells, MatrixOverview& overview, std::function<void()> done)
        : SlicedRead(cells, {}, nullptr), overview_(overview), done_(std::move(done)) {}

    // Computes every block: those of up to a million cells at once, more between
    // events only, beside the other work a change of them all brings.
    void computeAll() {
        // A read under way learns of the change through areaChanged, which marks the bands to
        // compute again; starting over would throw away the bands already done.
        if (reading()) return;
        startRead();
        const QRect region = overview_.region();
        // 1024 by 1024 cells is the largest square that still gets its first slice here, before
        // control returns to the caller. The product is taken in 64 bits, as two int sides could
        // overflow.
        if (qint64(region.width()) * region.height() <= qint64(1) << 20) runSlice();
    }

private:
    // A band is one row of blocks, not a row of cells. When the overview no longer fits the cells
    // there are no bands, so no block is computed from a matrix of another shape.
    std::size_t beginRead(int nodes) override {
        (void)nodes;
        return overview_.fits(cells_) ? std::size_t(overview_.rows()) : 0;
    }
    // The values offered are not used: the overview reads what it needs from cells_ itself.
    void readBand(const int32_t* values, std::size_t band) override {
        (void)values;
        overview_.computeBlockRows(cells_, int(band), int(band) + 1);
    }
    void areaChanged(const QRect& area) override {
        // The overview's region counts the fixed rows and columns, the changed area does not, so
        // the region is shifted first. With one fixed row, a region from grid row 11 starts at 10;
        // a change of rows 17 to 25 then lies 7 to 15 below its top, which at 5 cells per block
        // marks bands 1 to 3.
        const QRect region =
            overview_.region().translated(-cells_.fixedCols(), -cells_.fixedRows());
        const QRect inRegion = (area & region).translated(-region.topLeft());
        if (inRegion.isEmpty()) return;
        const int k = overview_.cellsPerBlock();
        for (int by = inRegion.top() / k; by <= inRegion.bottom() / k; ++by)
            markBand(std::size_t(by));
    }
    void endRead() override {
        if (!overview_.fits(cells_)) return;
        // The largest magnitude depends on all the blocks, so it comes after the last band and
        // before done_, which colours the image by it.
        overview_.computeLargest();
        done_();
    }

    MatrixOverview& overview_;
    std::function<void()> done_;
};

OverviewView::OverviewView(StringGrid& grid, QWidget* parent)
    : QAbstractScrollArea(parent), grid_(grid) {
    // Qt no longer clears the viewport before a paint event, so paintEvent has to fill the whole
    // exposed area itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setCursor(Qt::CrossCursor);
    const QFontMetrics metrics(font());
    // Room for five digits and the tick marks. Both margins are fixed here from the font, and
    // matrixArea and the axes build on them.
    axisLeft_ = metrics.horizontalAdvance(QStringLiteral("99999")) + 6;
    axisTop_ = metrics.height() + 8;
    for (QScrollBar* bar : {grid.horizontalScrollBar(), grid.verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &OverviewView::gridScrolled);
        // The range counts as well as the value: a grid made larger shows more cells without
        // having scrolled.
        connect(bar, &QScrollBar::rangeChanged, this, &OverviewView::gridScrolled);
    }
}

OverviewView::~OverviewView() {
    // hideEvent has already taken the observer out when the view was hidden first; watching_ keeps
    // it from being removed twice.
    if (watching_) grid_.cells().removeObserver(this);
}

const IntegerCells& OverviewView::cells() const {
    return std::as_const(grid_).integerCells();
}

int OverviewView::nodeCols() const {
    return cells().valueCols();
}

int OverviewView::nodeRows() const {
    return cells().valueRows();
}

QSize OverviewView::sizeHint() const {
    return {600, 600};
}

QRect OverviewView::matrixArea() const {
    return viewport()->rect().adjusted(axisLeft_ + kGap, axisTop_ + kGap, -kGap, -kGap);
}

std::vector<OverviewView::Scale> OverviewView::scales() const {
    // The room without scroll bars, which the first scale never needs.
    const QRect room = contentsRect().adjusted(axisLeft_ + kGap, axisTop_ + kGap, -kGap, -kGap);
    // At least 1, as it divides below: a view smaller than its axes would otherwise give zero or a
    // negative room.
    const int avail = std::max(1, std::min(room.width(), room.height()));
    const int n = std::max({nodeCols(), nodeRows(), 1});
    std::vector<Scale> scales;
    if (n > avail) {
        // The list runs from the coarsest scale to the finest, and layOut, zoomIn and zoomOut rely
        // on that order. 1000 nodes in 300 pixels start at 1299 / 300 = 4 cells per block, then 2,
        // then one pixel per cell. The first count is rounded up so that the whole matrix fits.
        for (int k = (n + avail - 1) / avail; k > 1; k = (k + 1) / 2) scales.push_back({k, 1});
        scales.push_back({1, 1});
    } else {
        // A matrix that fits starts with the most whole pixels per cell: 100 nodes in 550 pixels
        // get 5, and the doubling below adds 10, 20 and 40.
        scales.push_back({1, std::min(kMaxPixelsPerCell, std::max(1, avail / n))});
    }
    for (int p = scales.back().pixelsPerCell * 2; p <= kMaxPixelsPerCell; p *= 2)
        scales.push_back({1, p});
    return scales;
}

QSize OverviewView::contentSize() const {
    const int k = scale_.cellsPerBlock, p = scale_.pixelsPerCell;
    // A started block counts as a whole one: 1000 columns at 3 per block make 334 pixels.
    return {(nodeCols() + k - 1) / k * p, (nodeRows() + k - 1) / k * p};
}

void OverviewView::layOut() {
    const std::vector<Scale> all = scales();
    // When the view has grown, the scale in use may now be coarser than the one that fits the
    // matrix. It is then replaced, and from there on the picture follows the size of the view
    // again.
    if (fitted_ || scale_.zoom() <= all.front().zoom()) {
        scale_ = all.front();
        fitted_ = true;
    }
    const QSize content = contentSize();
    const QRect area = matrixArea();
    // Zero when the matrix fits, which leaves nothing to scroll.
    horizontalScrollBar()->setRange(0, std::max(0, content.width() - area.width()));
    verticalScrollBar()->setRange(0, std::max(0, content.height() - area.height()));
    horizontalScrollBar()->setPageStep(std::max(1, area.width()));
    verticalScrollBar()->setPageStep(std::max(1, area.height()));
    horizontalScrollBar()->setSingleStep(std::max(1, area.width() / 20));
    verticalScrollBar()->setSingleStep(std::max(1, area.height() / 20));
}

void OverviewView::setScale(Scale scale, QPoint at) {
    const QRect before = matrixArea();
    const double zoom = scale_.zoom();
    // The point of the matrix under at, in cells and with its fraction, so that it can be put back
    // under the pointer. With at 100 pixels into the area, 50 scrolled and a zoom of 2, it is cell
    // 75; at a zoom of 4 the bar then goes to 300 - 100 = 200.
    const double x = (at.x() - before.left() + horizontalScrollBar()->value()) / zoom;
    const double y = (at.y() - before.top() + verticalScrollBar()->value()) / zoom;
    scale_ = scale;
    fitted_ = scale == scales().front();
    // Sets the new scroll ranges, which have to be there before the values below: the old range
    // would cut them off. It may also choose another scale, so the zoom is read again from scale_.
    layOut();
    const QRect area = matrixArea();
    horizontalScrollBar()->setValue(int(std::lround(x * scale_.zoom())) - (at.x() - area.left()));
    verticalScrollBar()->setValue(int(std::lround(y * scale_.zoom())) - (at.y() - area.top()));
    viewport()->update();
}

void OverviewView::zoomIn(QPoint at) {
    // Compares zooms instead of looking for the present scale, which need not be in the list any
    // more once the view has changed its size. At the finest scale nothing happens.
    for (const Scale& scale : scales()) {
        if (scale.zoom() > scale_.zoom()) {
            setScale(scale, at);
            return;
        }
    }
}

void OverviewView::zoomOut(QPoint at) {
    const std::vector<Scale> all = scales();
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        if (it->zoom() < scale_.zoom()) {
            setScale(*it, at);
            return;
        }
    }
}

void OverviewView::setLargestMagnitude(uint32_t largest) {
    if (largest == largest_) return;
    largest_ = largest;
    viewport()->update();
}

// Counts from the first value cell, without the fixed rows and columns. Cells that show in part
// are included: at 5 pixels per cell, scrolled by 12 in an area 20 wide, the columns run from 12 /
// 5 = 2 up to, but not including, (32 + 4) / 5 = 7. With several cells per block the first cell is
// a multiple of k, so blocks keep their borders while the view scrolls.
QRect OverviewView::visibleCells() const {
    const QRect area = matrixArea();
    const int k = scale_.cellsPerBlock, p = scale_.pixelsPerCell;
    const int x = horizontalScrollBar()->value(), y = verticalScrollBar()->value();
    const auto first = [&](int pixel) { return k > 1 ? pixel * k : pixel / p; };
    const auto end = [&](int pixel) { return k > 1 ? pixel * k : (pixel + p - 1) / p; };
    const int c0 = std::min(first(x), nodeCols()), r0 = std::min(first(y), nodeRows());
    const int c1 = std::min(end(x + area.width()), nodeCols());
    const int r1 = std::min(end(y + area.height()), nodeRows());
    return {c0, r0, std::max(0, c1 - c0), std::max(0, r1 - r0)};
}

// Takes grid coordinates, fixed cells included, and gives whole blocks: at 4 cells per block,
// value columns 5 to 9 cover blocks 1 and 2. The result isn't cut to the matrix area, so callers
// clip it. The + 1 and - 1 turn QRect's inclusive right and bottom into an end and back.
QRect OverviewView::viewportRectOf(const QRect& cellRect) const {
    const QRect area = matrixArea();
    const QRect v = cellRect.translated(-cells().fixedCols(), -cells().fixedRows());
    const int k = scale_.cellsPerBlock, p = scale_.pixelsPerCell;
    const auto start = [&](int cell) { return k > 1 ? cell / k : cell * p; };
    const auto end = [&](int cellEnd) { return k > 1 ? (cellEnd + k - 1) / k : cellEnd * p; };
    const int x = area.left() - horizontalScrollBar()->value();
    const int y = area.top() - verticalScrollBar()->value();
    return QRect(QPoint(x + start(v.left()), y + start(v.top())),
                 QPoint(x + end(v.right() + 1) - 1, y + end(v.bottom() + 1) - 1));
}

// The cell in grid coordinates, or (-1, -1) outside the matrix. For a block it is the first cell:
// at 4 cells per block, pixel 7 gives value column 28.
QPoint OverviewView::cellAt(QPoint pos) const {
    const QRect area = matrixArea();
    if (!area.contains(pos)) return {-1, -1};
    const int k = scale_.cellsPerBlock, p = scale_.pixelsPerCell;
    const int x = pos.x() - area.left() + horizontalScrollBar()->value();
    const int y = pos.y() - area.top() + verticalScrollBar()->value();
    const int col = k > 1 ? x * k : x / p, row = k > 1 ? y * k : y / p;
    if (col >= nodeCols() || row >= nodeRows()) return {-1, -1};
    return {col + cells().fixedCols(), row + cells().fixedRows()};
}

QRect OverviewView::gridShown() const {
    const int c0 = grid_.columnAt(0), r0 = grid_.rowAt(0);
    if (c0 < 0 || r0 < 0) return {};
    int c1 = grid_.columnAt(grid_.viewport()->width() - 1);
    int r1 = grid_.rowAt(grid_.viewport()->height() - 1);
    // No column there means that the grid's cells end before its viewport does, so the last one is
    // the end of what it shows. The rows work the same way.
    if (c1 < 0) c1 = nodeCols() - 1;
    if (r1 < 0) r1 = nodeRows() - 1;
    return QRect(QPoint(c0, r0), QPoint(c1, r1))
        .translated(cells().fixedCols(), cells().fixedRows());
}

void OverviewView::cellsChanged(const CellsChange& change) {
    switch (change.kind) {
        case CellsChange::Kind::Fixed:
            // Fixed cells are not part of the picture, and a tooltip reads them afresh.
            return;
        case CellsChange::Kind::Resized:
            blocksValid_ = false;
            changed_.clear();
            // The old scale and scroll position say nothing about a matrix of another size, so the
            // view goes back to showing all of it.
            fitted_ = true;
            layOut();
            viewport()->update();
            return;
        case CellsChange::Kind::Cell:
        case CellsChange::Kind::Block:
            break;
    }
    // Without valid blocks the next refresh builds them all anyway, so there is nothing to note.
    if (!blocksValid_ || change.area.isEmpty()) return;
    // All the cells shown changed (an order, an import): the blocks follow between
    // events, and the image when they are all computed.
    if (change.area.contains(overview_.region())) {
        // Nothing goes into changed_ here: the old image stays on screen until the read calls
        // back, instead of the next paint doing all the work at once.
        blocksRead_->computeAll();
        return;
    }
    // Keeps the list short when many single cells change between two paints: the 33rd area is
    // joined with the 32 waiting into one rectangle. That may take in unchanged cells, which costs
    // time but does not alter the result.
    if (changed_.size() >= kMaxChangedAreas) {
        QRect all = change.area;
        for (const QRect& area : changed_) all |= area;
        changed_.assign(1, all);
    } else {
        changed_.push_back(change.area);
    }
    // With the blocks around, which a lone coloured block colours too.
    viewport()->update(viewportRectOf(change.area).adjusted(-1, -1, 1, 1) & matrixArea());
}

void OverviewView::refresh() {
    const QRect region = visibleCells().translated(cells().fixedCols(), cells().fixedRows());
    // The overview holds just the cells on view, so scrolling and zooming call for new blocks as
    // much as an invalid overview does.
    bool whole = !blocksValid_ || overview_.region() != region ||
                 overview_.cellsPerBlock() != scale_.cellsPerBlock;
    // One area over the whole region, as joining several can produce, makes a rebuild the simpler
    // way.
    for (const QRect& area : changed_) whole = whole || area.contains(region);
    if (whole) {
        // In one go: the blocks are laid out anew.
        if (blocksRead_) blocksRead_->stopRead();
        overview_.rebuild(cells(), region, scale_.cellsPerBlock);
        blocksValid_ = true;
        changed_.clear();
        image_ = QImage(overview_.cols(), overview_.rows(), QImage::Format_RGB32);
        colours_.clear();
        paintImage(QRect(0, 0, overview_.cols(), overview_.rows()));
        return;
    }
    const int k = overview_.cellsPerBlock();
    // Just the blocks touched are computed and drawn. With a region from column 11 and 5 cells per
    // block, a change of columns 18 to 27 lies 7 to 16 in, which is blocks 1 to 3. A change
    // outside the region leaves the image alone.
    for (const QRect& area : changed_) {
        overview_.update(cells(), area);
        const QRect inRegion = (area & region).translated(-region.topLeft());
        if (inRegion.isEmpty()) continue;
        paintImage(QRect(QPoint(inRegion.left() / k, inRegion.top() / k),
                         QPoint(inRegion.right() / k, inRegion.bottom() / k)));
    }
    changed_.clear();
    if (std::max(largest_, overview_.largestMagnitude()) != imageLargest_)
        paintImage(QRect(0, 0, overview_.cols(), overview_.rows()));
}

// The cells are in grid coordinates, fixed ones counted. They are drawn over the image at each
// paint, so the image itself stays as it is.
void OverviewView::setMarkedCells(std::vector<QPoint> cells) {
    marked_ = std::move(cells);
    viewport()->update();
}

void OverviewView::setColorBy(ColorBy by) {
    if (by == colorBy_) return;
    colorBy_ = by;
    // Done here because refresh looks at the region, the scale and the changed cells, not at
    // colorBy_. The blocks hold what both colourings need, so they aren't computed again.
    if (!image_.isNull()) paintImage(QRect(0, 0, overview_.cols(), overview_.rows()));
    viewport()->update();
}

void OverviewView::paintImage(const QRect& blockArea) {
    // The larger of the scale set from outside and the overview's own maximum, so that no block
    // shown lies beyond the end of the scale.
    const uint32_t largest = std::max(largest_, overview_.largestMagnitude());
    imageLargest_ = largest;
    const int cols = overview_.cols();
    const std::size_t count = std::size_t(cols) * std::size_t(overview_.rows());
    if (colours_.size() != count) colours_.assign(count, kEmpty);
    colourBlocks(overview_, colorBy_, largest, blockArea, colours_);
    // With one cell per block each pixel stands for a cell, and a spread would show weights where
    // there are none.
    const int spread = overview_.cellsPerBlock() > 1 ? 1 : 0;
    paintBlocks(image_, colours_, cols, overview_.rows(), blockArea, spread);
}

// A picture of the whole matrix for use outside the view, with its own overview and no part in the
// view's state. A largest of 0 leaves the scale to the strongest weight in the cells.
QImage OverviewView::image(const IntegerCells& cells, QSize most, uint32_t largest,
                           ColorBy colorBy) {
    MatrixOverview overview;
    overview.rebuild(cells, most.width(), most.height());
    largest = std::max(largest, overview.largestMagnitude());
    const int cols = overview.cols(), rows = overview.rows();
    QImage picture(cols, rows, QImage::Format_RGB32);
    // Qt gives a null image for an empty size or when memory runs out; there are no pixels to
    // write then.
    if (picture.isNull()) return picture;
    std::vector<uint32_t> colours(std::size_t(cols) * std::size_t(rows));
    colourBlocks(overview, colorBy, largest, QRect(0, 0, cols, rows), colours);
    paintBlocks(picture, colours, cols, rows, QRect(0, 0, cols, rows),
                overview.cellsPerBlock() > 1 ? 1 : 0);
    return picture;
}

void OverviewView::paintEvent(QPaintEvent* event) {
    // Before anything is drawn, so that the image belongs to the present scale and scroll
    // position.
    refresh();
    QPainter painter(viewport());
    painter.fillRect(event->rect(), palette().color(QPalette::Window));
    const QRect area = matrixArea();
    painter.setClipRect(area & event->rect());
    const QRect region = overview_.region();
    if (!image_.isNull()) {
        const QRect target = viewportRectOf(region);
        // Each pixel of the image becomes a square of pixelsPerCell pixels. The region begins with
        // a cell that may show only in part, so the target can start left of or above the area;
        // the clip cuts it there.
        painter.drawImage(target, image_);
        const int p = scale_.pixelsPerCell;
        if (p >= kLinePixels) {
            painter.setPen(kCellLine);
            for (int x = target.left(); x <= target.right() + 1; x += p)
                painter.drawLine(x, target.top(), x, target.bottom());
            for (int y = target.top(); y <= target.bottom() + 1; y += p)
                painter.drawLine(target.left(), y, target.right(), y);
        }
        if (p >= kValuePixels) paintValues(painter, region);
    }
    // The part the grid shows, outlined by two lines just outside it: it shows at
    // any scale and covers none of the cells.
    const QRect shown = viewportRectOf(gridShown());
    // Wider than the clip for the cells by the gap, or the outline would vanish where the grid
    // shows the edge of the matrix.
    painter.setClipRect(area.adjusted(-kGap, -kGap, kGap, kGap) & event->rect());
    painter.setPen(kOutline);
    painter.setBrush(Qt::NoBrush);
    // A one-pixel pen draws the right and bottom lines one pixel beyond the QRect, hence the
    // uneven adjustments: for cells on pixels 10 to 19 the lines fall on 9 and 20, then on 8 and
    // 21.
    painter.drawRect(shown.adjusted(-1, -1, 0, 0));
    painter.drawRect(shown.adjusted(-2, -2, 1, 1));
    // Marked cells in magenta, a few pixels round each block at least, so that a
    // single cell among 10^8 shows.
    painter.setPen(QColor(0xC0, 0x00, 0xC0));
    for (const QPoint& cell : marked_) {
        const QRect at = viewportRectOf(QRect(cell, QSize(1, 1)));
        const QPoint middle = at.center();
        // A cell one pixel wide gets a half width of 3, one of 20 pixels gets 11, so the frame
        // always stands clear of the cell's middle.
        const int half = std::max(3, at.width() / 2 + 1);
        painter.drawRect(QRect(middle - QPoint(half, half), QSize(2 * half, 2 * half)));
    }
    // The axes lie outside the clip, so it has to go first.
    painter.setClipping(false);
    paintAxes(painter);
}

void OverviewView::paintValues(QPainter& painter, const QRect& region) {
    const int p = scale_.pixelsPerCell;
    QFont small = font();
    // pixelSize is -1 for a font set in points, and 11 takes its place. Half the cell is the
    // limit: at 20 pixels per cell the text is at most 10 high.
    small.setPixelSize(std::min(font().pixelSize() > 0 ? font().pixelSize() : 11, p / 2));
    painter.setFont(small);
    const QFontMetrics metrics(small);
    for (int row = region.top(); row <= region.bottom(); ++row) {
        for (int col = region.left(); col <= region.right(); ++col) {
            // The cell's text and not its number, so an entry that is no integer shows as well.
            // Zeros stay blank.
            const QString text = grid_.cell(col, row);
            if (text == QLatin1String("0")) continue;
            const QRect cell = viewportRectOf(QRect(col, row, 1, 1));
            const QRgb colour = image_.pixel(col - region.left(), row - region.top());
            // The same weakest-channel measure as in the image: a strong red such as (255, 40, 40)
            // counts as dark and gets white text.
            const bool dark = std::min({qRed(colour), qGreen(colour), qBlue(colour)}) < 110;
            painter.setPen(dark ? Qt::white : Qt::black);
            painter.drawText(cell.adjusted(1, 0, -1, 0), Qt::AlignCenter | Qt::TextSingleLine,
                             FittedText(text, metrics, p - 2));
        }
    }
    painter.setFont(font());
}

void OverviewView::paintAxes(QPainter& painter) {
    const QRect area = matrixArea();
    const QColor background = palette().color(QPalette::Window);
    painter.fillRect(QRect(0, 0, viewport()->width(), axisTop_), background);
    painter.fillRect(QRect(0, 0, axisLeft_, viewport()->height()), background);
    painter.setPen(palette().color(QPalette::WindowText));
    const double zoom = scale_.zoom();
    // The spacing in pixels turned into nodes: at 4 cells per pixel, 48 / 0.25 = 192 gives a step
    // of 200, which puts the numbers 50 pixels apart.
    const int step = labelStep(kLabelSpacing / zoom);
    const QRect visible = visibleCells();
    const QFontMetrics metrics(font());
    // Node k's middle along an axis, k from 1.
    const auto middle = [zoom](int node, int origin, int scrolled) {
        return origin - scrolled + int(std::floor((node - 0.5) * zoom));
    };
    // Node 1 is labelled whenever it shows, then the multiples of step from the first visible one
    // on: from 130 with a step of 50 that is 150. Multiples less than 24 pixels from node 1 are
    // left out; this also keeps node 1 from being drawn twice when step is 1. Without nodes last
    // is 0 and nothing is drawn.
    const auto labelled = [&](int first, int last, const std::function<void(int)>& label) {
        if (first <= 1 && last >= 1) label(1);
        for (int node = std::max(step, (first + step - 1) / step * step); node <= last;
             node += step)
            if ((node - 1) * zoom >= kLabelSpacing / 2) label(node);
    };
    const int x0 = horizontalScrollBar()->value(), y0 = verticalScrollBar()->value();
    // Keeps the column numbers out of the corner when a node at the left edge has a wide label;
    // the row numbers below get a clip of their own.
    painter.setClipRect(QRect(axisLeft_, 0, viewport()->width() - axisLeft_, axisTop_));
    labelled(visible.left() + 1, visible.right() + 1, [&](int node) {
        const int x = middle(node, area.left(), x0);
        painter.drawLine(x, axisTop_ - 4, x, axisTop_ - 1);
        painter.drawText(QRect(x - kLabelSpacing, 0, 2 * kLabelSpacing, axisTop_ - 4),
                         Qt::AlignHCenter | Qt::AlignBottom, QString::number(node));
    });
    painter.setClipRect(QRect(0, axisTop_, axisLeft_, viewport()->height() - axisTop_));
    labelled(visible.top() + 1, visible.bottom() + 1, [&](int node) {
        const int y = middle(node, area.top(), y0);
        painter.drawLine(axisLeft_ - 4, y, axisLeft_ - 1, y);
        painter.drawText(QRect(0, y - metrics.height(), axisLeft_ - 6, 2 * metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(node));
    });
    painter.setClipping(false);
}

void OverviewView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    layOut();
}

void OverviewView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (!watching_) {
        // The read is told of a change before the view, which starts it: it marks
        // the change only when it reads already.
        blocksRead_ = std::make_unique<OverviewBlocksRead>(grid_.integerCells(), overview_, [this] {
            paintImage(QRect(0, 0, overview_.cols(), overview_.rows()));
            viewport()->update();
        });
        grid_.cells().addObserver(this);
        watching_ = true;
    }
    // Changes made while the view was hidden were not reported to it, so the old blocks can't be
    // kept.
    blocksValid_ = false;
    layOut();
}

void OverviewView::hideEvent(QHideEvent* event) {
    QAbstractScrollArea::hideEvent(event);
    if (watching_) grid_.cells().removeObserver(this);
    watching_ = false;
    // Ends a read that may be under way, so that its callback doesn't paint for a hidden view.
    blocksRead_.reset();
    blocksValid_ = false;
    changed_.clear();
}

void OverviewView::goTo(QPoint pos) {
    // The part of the view that has cells in it. Positions beyond are moved to its edge, so a drag
    // past the border goes to the outermost visible cell, and a matrix smaller than the view is
    // handled the same way.
    const QRect area = matrixArea() & viewportRectOf(cells().valueArea());
    if (area.isEmpty()) return;
    const QPoint cell = cellAt(QPoint(std::clamp(pos.x(), area.left(), area.right()),
                                      std::clamp(pos.y(), area.top(), area.bottom())));
    if (cell.x() < 0) return;
    grid_.setCurrentCell(cell.x(), cell.y());
    // Scrolling the grid sets off gridScrolled through its scroll bars, and that moves the outline
    // here.
    grid_.scrollTo(grid_.currentIndex(), QAbstractItemView::PositionAtCenter);
}

void OverviewView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !matrixArea().contains(event->position().toPoint())) {
        QAbstractScrollArea::mousePressEvent(event);
        return;
    }
    goTo(event->position().toPoint());
}

void OverviewView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // No test for the matrix area as in the press: during a drag the pointer may leave it, and
    // goTo clamps the position.
    goTo(event->position().toPoint());
}

void OverviewView::wheelEvent(QWheelEvent* event) {
    // One event is one step of the scale, however far the wheel turned; a purely sideways turn
    // gives 0 and changes nothing. The event is accepted in either case, so no parent scrolls
    // along.
    const int delta = event->angleDelta().y();
    if (delta > 0)
        zoomIn(event->position().toPoint());
    else if (delta < 0)
        zoomOut(event->position().toPoint());
    event->accept();
}

void OverviewView::keyPressEvent(QKeyEvent* event) {
    const QPoint middle = matrixArea().center();
    if (event->key() == Qt::Key_Plus)
        zoomIn(middle);
    else if (event->key() == Qt::Key_Minus)
        zoomOut(middle);
    else
        QAbstractScrollArea::keyPressEvent(event);
}

void OverviewView::scrollContentsBy(int, int) {
    // Everything is painted again instead of moving the pixels: the axes stay in place while their
    // numbers change, and refresh builds the blocks for the new region.
    viewport()->update();
}

void OverviewView::gridScrolled() {
    const QRect shown = gridShown();
    // Both signals of both bars arrive here, often with the same cells still in view.
    if (shown == lastShown_) return;
    // Where the outline was and where it goes; scrolling the view repaints it all.
    const auto around = [this](const QRect& cells) {
        return cells.isEmpty() ? QRect() : viewportRectOf(cells).adjusted(-kGap, -kGap, kGap, kGap);
    };
    viewport()->update(around(lastShown_));
    viewport()->update(around(shown));
    lastShown_ = shown;
    // Zoomed in, the view goes along with the grid when the part it shows leaves it.
    const QRect area = matrixArea();
    const QRect outline = viewportRectOf(shown);
    // A fitted picture shows the whole matrix and has nowhere to scroll. Otherwise each axis moves
    // on its own, and only if the outline leaves it: an outline centred at 900 in an area centred
    // at 400 scrolls by 500. These are the view's own bars, so the grid doesn't move in return.
    if (!fitted_ && !shown.isEmpty() && !area.contains(outline)) {
        if (outline.left() < area.left() || outline.right() > area.right())
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() + outline.center().x() -
                                            area.center().x());
        if (outline.top() < area.top() || outline.bottom() > area.bottom())
            verticalScrollBar()->setValue(verticalScrollBar()->value() + outline.center().y() -
                                          area.center().y());
    }
}

QString OverviewView::toolTipAt(QPoint pos) {
    const QPoint cell = cellAt(pos);
    if (cell.x() < 0) return {};
    // Changes may have come in since the last paint, and the block read below has to include them.
    refresh();
    const int fc = cells().fixedCols(), fr = cells().fixedRows();
    const int col = cell.x() - fc, row = cell.y() - fr;
    const int k = scale_.cellsPerBlock;
    if (k == 1) {
        const QString text = grid_.cell(cell.x(), cell.y());
        const std::optional<int32_t> value = TryStrToInt(QStringView(text));
        QString weight;
        // Text that is a number but not in its canonical form is shown with both its value and the
        // text as typed; text that is no number is shown with that remark.
        if (value && IsCanonicalIntText(text, *value))
            weight = QStringLiteral("Gewicht ") + text;
        else if (value)
            weight = QStringLiteral("Gewicht %1 („%2“)").arg(*value).arg(ShownText(text, 64));
        else
            weight = QStringLiteral("„%1“ ist keine Integer-Zahl").arg(ShownText(text, 64));
        // One call of arg with all the strings replaces the markers in a single pass, so a %1
        // inside a cell's text stays as it is.
        return QStringLiteral("Zeile %1 (%2), Spalte %3 (%4): %5")
            .arg(QString::number(row + 1), ShownText(grid_.cell(0, cell.y()), 40),
                 QString::number(col + 1), ShownText(grid_.cell(cell.x(), 0), 40), weight);
    }
    const QRect region = overview_.region();
    // The division leaves no remainder: cellAt gives the first cell of a block, and the region
    // starts at a block's border.
    const MatrixOverview::Block& block =
        overview_.block((cell.x() - region.left()) / k, (cell.y() - region.top()) / k);
    QString weights;
    if (block.nonZero == 0)
        weights = QStringLiteral("keine Gewichte ungleich 0");
    else if (block.nonZero == 1)
        weights = QStringLiteral("1 Gewicht ungleich 0: %1").arg(block.strongest);
    else
        weights = QStringLiteral("%1 Gewichte ungleich 0, das stärkste %2")
                      .arg(block.nonZero)
                      .arg(block.strongest);
    if (block.invalid) weights += QStringLiteral(", dazu Einträge, die keine Integer-Zahlen sind");
    // Counted from 1 and cut off at the last node: row 8 at 4 cells per block reads 9–12, or 9–10
    // in a matrix of 10.
    return QStringLiteral("Zeilen %1–%2, Spalten %3–%4: %5")
        .arg(QString::number(row + 1), QString::number(std::min(row + k, nodeRows())),
             QString::number(col + 1), QString::number(std::min(col + k, nodeCols())), weights);
}

bool OverviewView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QString text = toolTipAt(help->pos());
        // Away from the matrix there is no text, and a tip still open from the last cell is taken
        // down.
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), PlainToolTip(text), viewport());
        return true;
    }
    const bool handled = QAbstractScrollArea::viewportEvent(event);
    // The viewport also changes its size when a scroll bar comes or goes, and the ranges and page
    // steps are reckoned from that size.
    if (event->type() == QEvent::Resize) layOut();
    return handled;
}
