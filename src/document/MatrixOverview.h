#pragma once

#include <QRect>
#include <cstdint>
#include <vector>

class IntegerCells;

// The whole value area of the matrix grid at a glance: one pixel for each block of
// cells when there are more cells than pixels. A block keeps what must never be
// lost in the averaging: its weight of the largest magnitude (sign and all), how
// many of its weights are not 0, and whether a cell holds text that is not integer
// text (what the check on leaving would repair).
class MatrixOverview {
public:
    struct Block {
        int32_t strongest = 0;  // the weight of the largest magnitude, 0 when none
        int nonZero = 0;
        bool invalid = false;
    };

    // Lays the blocks out for the cells of a grid in at most width x height pixels,
    // and computes all of them.
    void rebuild(const IntegerCells& cells, int width, int height);
    // The same for the value cells of region (grid coordinates) only, cellsPerBlock
    // columns and rows a block, the first block at the region's top left.
    void rebuild(const IntegerCells& cells, const QRect& region, int cellsPerBlock);
    // Computes again only the blocks that cells of area (grid coordinates) fall in.
    void update(const IntegerCells& cells, const QRect& area);
    // The same in steps, for a read in slices: the block rows first to end (rows
    // side by side), then the largest magnitude among all blocks. fits() tells
    // whether the blocks are still laid out for cells.
    void computeBlockRows(const IntegerCells& cells, int firstRow, int endRow) {
        computeRows(cells, firstRow, endRow, 0, cols_);
    }
    void computeLargest();
    bool fits(const IntegerCells& cells) const;

    // The cells the blocks cover, in grid coordinates.
    QRect region() const { return region_; }

    int cols() const { return cols_; }
    int rows() const { return rows_; }
    // How many value columns and rows one block covers.
    int cellsPerBlock() const { return cellsPerBlock_; }
    const Block& block(int col, int row) const {
        return blocks_[std::size_t(row) * std::size_t(cols_) + std::size_t(col)];
    }
    // The largest magnitude of any weight, which the colour scale reaches up to.
    uint32_t largestMagnitude() const { return largest_; }

    // The block's colour as 0xAARRGGBB: white for no weight, reds for positive and
    // blues for negative weights (the darker, the nearer the largest magnitude),
    // orange for text that is not integer text, which is shown whatever the weights.
    uint32_t color(const Block& block) const { return color(block, largest_); }
    // The same on a scale that reaches up to largest, e.g. of the whole matrix when
    // the blocks cover only a part of it.
    static uint32_t color(const Block& block, uint32_t largest);
    // "Farbe nach: Dichte": the share of the block's cells (of cells in all) whose
    // weight is not 0, on a logarithmic scale, in greens: the lightest shade for a
    // lone weight, which stays visible, full colour for a block of weights only;
    // white for none, orange for text that is not integer text.
    static uint32_t densityColor(const Block& block, int64_t cells);
    // Every block's colour, row after row.
    std::vector<uint32_t> pixels() const { return pixels(largest_); }
    std::vector<uint32_t> pixels(uint32_t largest) const;

private:
    void computeRows(const IntegerCells& cells, int firstRow, int endRow, int firstCol, int endCol);

    QRect region_;  // grid coordinates
    int fixedCols_ = 0;
    int fixedRows_ = 0;
    int cols_ = 0;
    int rows_ = 0;
    int cellsPerBlock_ = 1;
    int valueCols_ = 0;
    int valueRows_ = 0;
    uint32_t largest_ = 0;
    std::vector<Block> blocks_;
};
