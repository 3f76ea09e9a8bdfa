/*
 * Condenses the grid's value cells into square blocks and turns each block into one pixel colour.
 * Both rebuild forms fix the layout (region, block size, grid dimensions) and fill the blocks
 * through computeRows; update later recomputes just the touched blocks, and only while fits
 * confirms that the layout still matches the grid. largest_ is derived from the blocks and sets
 * the default colour scale, so it has to be brought up to date after them.
 */
#include "document/MatrixOverview.h"

#include <algorithm>
#include <cmath>

#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

void MatrixOverview::rebuild(const IntegerCells& cells, int width, int height) {
    const int longest = std::max(cells.valueCols(), cells.valueRows());
    const int pixels = std::max(1, std::min(width, height));
    // Rounded up, so that the longer side never needs more blocks than there are pixels: 1000
    // cells in 300 by 400 pixels give (1000 + 299) / 300 = 4 cells a block and 250 blocks.
    rebuild(cells, cells.valueArea(), std::max(1, (longest + pixels - 1) / pixels));
}

void MatrixOverview::rebuild(const IntegerCells& cells, const QRect& region, int cellsPerBlock) {
    valueCols_ = cells.valueCols();
    valueRows_ = cells.valueRows();
    fixedCols_ = cells.fixedCols();
    fixedRows_ = cells.fixedRows();
    // Clipped first, since the block counts, and later the reads from the value array, rely on the
    // region lying within the value area.
    region_ = region & cells.valueArea();
    cellsPerBlock_ = std::max(1, cellsPerBlock);
    cols_ = (region_.width() + cellsPerBlock_ - 1) / cellsPerBlock_;
    rows_ = (region_.height() + cellsPerBlock_ - 1) / cellsPerBlock_;
    blocks_.assign(std::size_t(cols_) * std::size_t(rows_), Block{});
    // Bands of block rows of about a million cells or more, on the pool.
    const std::size_t cellsPerBlockRow =
        std::max<std::size_t>(1, std::size_t(region_.width()) * std::size_t(cellsPerBlock_));
    // A region 4000 cells wide with 4 cells a block has 16000 cells in a block row, which makes
    // the band size 1048576 / 16000 = 65 block rows. Bands write to separate block rows, so they
    // need no lock.
    WorkerPool::ForRanges(std::size_t(rows_),
                          std::max<std::size_t>(1, (std::size_t(1) << 20) / cellsPerBlockRow),
                          [&](std::size_t first, std::size_t end) {
                              computeRows(cells, int(first), int(end), 0, cols_);
                          });
    computeLargest();
}

bool MatrixOverview::fits(const IntegerCells& cells) const {
    return cells.valueCols() == valueCols_ && cells.valueRows() == valueRows_ &&
           cells.fixedCols() == fixedCols_ && cells.fixedRows() == fixedRows_ && !blocks_.empty();
}

void MatrixOverview::update(const IntegerCells& cells, const QRect& area) {
    if (!fits(cells)) return;
    const QRect values = (area & region_).translated(-region_.topLeft());
    if (values.isEmpty()) return;
    // bottom() and right() name the last cell itself, hence the + 1 for the end: rows 5 to 9 with
    // 4 cells a block touch block rows 1 and 2, so the end is 3.
    const int firstRow = values.top() / cellsPerBlock_,
              endRow = values.bottom() / cellsPerBlock_ + 1;
    const int firstCol = values.left() / cellsPerBlock_,
              endCol = values.right() / cellsPerBlock_ + 1;
    // The largest magnitude is looked for again among all blocks only when one of
    // these held it and holds less now.
    bool heldLargest = false;
    // This has to run before computeRows, which overwrites the old strongest weights.
    for (int by = firstRow; by < endRow && !heldLargest; ++by)
        for (int bx = firstCol; bx < endCol; ++bx)
            if (WeightMagnitude(block(bx, by).strongest) == largest_) heldLargest = true;
    computeRows(cells, firstRow, endRow, firstCol, endCol);
    uint32_t largest = 0;
    for (int by = firstRow; by < endRow; ++by)
        for (int bx = firstCol; bx < endCol; ++bx)
            largest = std::max(largest, WeightMagnitude(block(bx, by).strongest));
    // A maximum at least as large is taken over at once. If it is lower and none of these blocks
    // held the old one, a block elsewhere still does and largest_ stands.
    if (largest >= largest_)
        largest_ = largest;
    else if (heldLargest)
        computeLargest();
}

void MatrixOverview::computeRows(const IntegerCells& cells, int firstRow, int endRow, int firstCol,
                                 int endCol) {
    const int32_t* values = cells.values();
    const int regionLeft = region_.left() - fixedCols_;
    const int regionTop = region_.top() - fixedRows_;
    const int regionCols = region_.width();
    const int regionRows = region_.height();
    for (int by = firstRow; by < endRow; ++by) {
        Block* row = blocks_.data() + std::size_t(by) * std::size_t(cols_);
        std::fill(row + firstCol, row + endCol, Block{});
        const int top = by * cellsPerBlock_;
        const int bottom = std::min(regionRows, top + cellsPerBlock_);
        for (int r = top; r < bottom; ++r) {
            const int32_t* line = values + std::size_t(regionTop + r) * std::size_t(valueCols_) +
                                  std::size_t(regionLeft);
            for (int bx = firstCol; bx < endCol; ++bx) {
                const int left = bx * cellsPerBlock_;
                const int right = std::min(regionCols, left + cellsPerBlock_);
                // The strongest weight is the largest or the smallest one; both are
                // plain reductions, which the compiler vectorises.
                int32_t largest = 0;
                int32_t smallest = 0;
                int nonZero = 0;
                for (int c = left; c < right; ++c) {
                    const int32_t weight = line[c];
                    largest = std::max(largest, weight);
                    smallest = std::min(smallest, weight);
                    nonZero += weight != 0;
                }
                Block& block = row[bx];
                for (const int32_t weight : {largest, smallest})
                    if (WeightMagnitude(weight) > WeightMagnitude(block.strongest))
                        block.strongest = weight;
                block.nonZero += nonZero;
            }
        }
    }
    // Texts that are no number are few; they are looked up by area.
    const QRect area(region_.left() + firstCol * cellsPerBlock_,
                     region_.top() + firstRow * cellsPerBlock_,
                     (endCol - firstCol) * cellsPerBlock_, (endRow - firstRow) * cellsPerBlock_);
    // The last blocks may reach past the region, so the area is clipped to keep the indices inside
    // blocks_.
    for (const QPoint cell : cells.invalidCellsIn(area & region_)) {
        const int bx = (cell.x() - region_.left()) / cellsPerBlock_;
        const int by = (cell.y() - region_.top()) / cellsPerBlock_;
        blocks_[std::size_t(by) * std::size_t(cols_) + std::size_t(bx)].invalid = true;
    }
}

void MatrixOverview::computeLargest() {
    largest_ = 0;
    for (const Block& block : blocks_)
        largest_ = std::max(largest_, WeightMagnitude(block.strongest));
}

uint32_t MatrixOverview::color(const Block& block, uint32_t largest) {
    if (block.invalid) return 0xFFFF8C00;
    // Raising the scale to the block's own magnitude keeps share at 1 or below, so light cannot
    // turn negative when the caller's largest is smaller than this weight.
    largest = std::max(largest, WeightMagnitude(block.strongest));
    if (block.strongest == 0 || largest == 0) return 0xFFFFFFFF;
    // Logarithmic, so that small weights beside large ones still show: the lightest
    // shade for 1, full colour for the largest magnitude.
    const double share = largest == 1 ? 1.0
                                      : std::log(double(WeightMagnitude(block.strongest))) /
                                            std::log(double(largest));
    // Strongest 10 on a scale to 100 has share 0.5 and light 100, giving 0xFFFF6464, or 0xFF6464FF
    // for -10.
    const auto light = uint32_t(std::lround(200.0 * (1.0 - share)));
    const uint32_t full = 255;
    return block.strongest > 0 ? 0xFF000000 | (full << 16) | (light << 8) | light
                               : 0xFF000000 | (light << 16) | (light << 8) | full;
}

uint32_t MatrixOverview::densityColor(const Block& block, int64_t cells) {
    if (block.invalid) return 0xFFFF8C00;
    if (block.nonZero == 0 || cells <= 0) return 0xFFFFFFFF;
    // A block of one cell is set apart because log(1) would make the divisor 0. With 10 of 100
    // cells filled the share is 0.5, so light is 100 and green 175: 0xFF64AF64.
    const double share =
        cells == 1 ? 1.0 : std::log(double(block.nonZero)) / std::log(double(cells));
    const double sparse = 1.0 - std::clamp(share, 0.0, 1.0);
    const auto light = uint32_t(std::lround(200.0 * sparse));
    const auto green = uint32_t(std::lround(120.0 + 110.0 * sparse));
    return 0xFF000000 | (light << 16) | (green << 8) | light;
}

std::vector<uint32_t> MatrixOverview::pixels(uint32_t largest) const {
    std::vector<uint32_t> image(blocks_.size());
    std::transform(blocks_.begin(), blocks_.end(), image.begin(),
                   [largest](const Block& block) { return color(block, largest); });
    return image;
}
