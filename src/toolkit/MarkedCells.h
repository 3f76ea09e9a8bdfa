#pragma once

#include <QPoint>
#include <QRect>
#include <cstddef>
#include <vector>

// Cells marked here and there, as the grid shows a path or a spanning forest:
// grid coordinates, each cell once. Looking a cell up is a search in one sorted
// vector, so painting a viewport costs the same however many cells are marked.
class MarkedCells {
public:
    // The cells, in any order and with repeats; the first given stays first.
    void set(const std::vector<QPoint>& cells);
    void clear();

    bool isEmpty() const { return cells_.empty(); }
    std::size_t size() const { return cells_.size(); }
    bool contains(int col, int row) const;
    QPoint first() const { return first_; }
    // Row after row, each row's cells from left to right.
    const std::vector<QPoint>& cells() const { return cells_; }
    // The smallest rectangle that holds them.
    QRect bounds() const;

private:
    std::vector<QPoint> cells_;
    QPoint first_;
};
