/*
 * Keeps a set of cells as one vector sorted by row, then by column, without repeats; contains and
 * bounds rely on that order, so nothing but set and clear may change cells_.
 */
#include "toolkit/MarkedCells.h"

#include <algorithm>

namespace {

bool before(const QPoint& a, const QPoint& b) {
    return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
}

}  // namespace

void MarkedCells::set(const std::vector<QPoint>& cells) {
    cells_ = cells;
    std::sort(cells_.begin(), cells_.end(), before);
    cells_.erase(std::unique(cells_.begin(), cells_.end()), cells_.end());
    // Read from the argument, since cells_ is sorted by now: (5,2), (1,1) gives (5,2).
    first_ = cells.empty() ? QPoint() : cells.front();
}

void MarkedCells::clear() {
    cells_.clear();
    cells_.shrink_to_fit();
    first_ = {};
}

QRect MarkedCells::bounds() const {
    if (cells_.empty()) return {};
    const auto [left, right] =
        std::minmax_element(cells_.begin(), cells_.end(),
                            [](const QPoint& a, const QPoint& b) { return a.x() < b.x(); });
    // The order already puts the top row in front and the bottom row at the back.
    return QRect(QPoint(left->x(), cells_.front().y()), QPoint(right->x(), cells_.back().y()));
}

bool MarkedCells::contains(int col, int row) const {
    return std::binary_search(cells_.begin(), cells_.end(), QPoint(col, row), before);
}
