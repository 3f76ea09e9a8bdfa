#include "document/MatrixOverview.h"

#include <algorithm>
#include <cmath>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"

namespace {

uint32_t magnitude(int32_t weight) {
    // INT_MIN has no positive counterpart in 32 bits.
    return weight < 0 ? uint32_t(0) - uint32_t(weight) : uint32_t(weight);
}

}  // namespace

void MatrixOverview::rebuild(const IntegerCells& cells, int width, int height) {
    valueCols_ = cells.valueCols();
    valueRows_ = cells.valueRows();
    const int longest = std::max(valueCols_, valueRows_);
    const int pixels = std::max(1, std::min(width, height));
    cellsPerBlock_ = std::max(1, (longest + pixels - 1) / pixels);
    cols_ = (valueCols_ + cellsPerBlock_ - 1) / cellsPerBlock_;
    rows_ = (valueRows_ + cellsPerBlock_ - 1) / cellsPerBlock_;
    blocks_.assign(std::size_t(cols_) * std::size_t(rows_), Block{});
    // Block rows in bands, one thread each.
    const int threads = std::clamp(WorkerPool::WorkerCount(), 1, 8);
    const int band = (rows_ + threads - 1) / threads;
    WorkerPool::ForEach(std::size_t(threads), [&](std::size_t i) {
        const int first = int(i) * band;
        const int end = std::min(rows_, first + band);
        if (first < end) computeRows(cells, first, end, 0, cols_);
    });
    computeLargest();
}

void MatrixOverview::update(const IntegerCells& cells, const QRect& area) {
    if (cells.valueCols() != valueCols_ || cells.valueRows() != valueRows_ || blocks_.empty())
        return;
    const QRect values = area.translated(-cells.fixedCols(), -cells.fixedRows()) &
                         QRect(0, 0, valueCols_, valueRows_);
    if (values.isEmpty()) return;
    computeRows(cells, values.top() / cellsPerBlock_, values.bottom() / cellsPerBlock_ + 1,
                values.left() / cellsPerBlock_, values.right() / cellsPerBlock_ + 1);
    computeLargest();
}

void MatrixOverview::computeRows(const IntegerCells& cells, int firstRow, int endRow, int firstCol,
                                 int endCol) {
    const int32_t* values = cells.values();
    for (int by = firstRow; by < endRow; ++by) {
        Block* row = blocks_.data() + std::size_t(by) * std::size_t(cols_);
        std::fill(row + firstCol, row + endCol, Block{});
        const int top = by * cellsPerBlock_;
        const int bottom = std::min(valueRows_, top + cellsPerBlock_);
        for (int r = top; r < bottom; ++r) {
            const int32_t* line = values + std::size_t(r) * std::size_t(valueCols_);
            for (int bx = firstCol; bx < endCol; ++bx) {
                const int left = bx * cellsPerBlock_;
                const int right = std::min(valueCols_, left + cellsPerBlock_);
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
                    if (magnitude(weight) > magnitude(block.strongest)) block.strongest = weight;
                block.nonZero += nonZero;
            }
        }
    }
    // Texts that are no number are few; they are looked up by area.
    const QRect area(cells.fixedCols() + firstCol * cellsPerBlock_,
                     cells.fixedRows() + firstRow * cellsPerBlock_,
                     (endCol - firstCol) * cellsPerBlock_, (endRow - firstRow) * cellsPerBlock_);
    for (const QPoint cell : cells.invalidCellsIn(area & cells.valueArea())) {
        const int bx = (cell.x() - cells.fixedCols()) / cellsPerBlock_;
        const int by = (cell.y() - cells.fixedRows()) / cellsPerBlock_;
        blocks_[std::size_t(by) * std::size_t(cols_) + std::size_t(bx)].invalid = true;
    }
}

void MatrixOverview::computeLargest() {
    largest_ = 0;
    for (const Block& block : blocks_) largest_ = std::max(largest_, magnitude(block.strongest));
}

uint32_t MatrixOverview::color(const Block& block) const {
    if (block.invalid) return 0xFFFF8C00;
    if (block.strongest == 0 || largest_ == 0) return 0xFFFFFFFF;
    // Logarithmic, so that small weights beside large ones still show: the lightest
    // shade for 1, full colour for the largest magnitude.
    const double share =
        largest_ == 1 ? 1.0
                      : std::log(double(magnitude(block.strongest))) / std::log(double(largest_));
    const auto light = uint32_t(std::lround(200.0 * (1.0 - share)));
    const uint32_t full = 255;
    return block.strongest > 0 ? 0xFF000000 | (full << 16) | (light << 8) | light
                               : 0xFF000000 | (light << 16) | (light << 8) | full;
}

std::vector<uint32_t> MatrixOverview::pixels() const {
    std::vector<uint32_t> image(blocks_.size());
    std::transform(blocks_.begin(), blocks_.end(), image.begin(),
                   [this](const Block& block) { return color(block); });
    return image;
}
