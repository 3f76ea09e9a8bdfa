// Finding cells of the matrix grid: the next weight, the texts that are no integer
// text, and their repair.

#include <algorithm>

#include "document/IntegerCells.h"
#include "document/ZeroScan.h"

// Finds cells by what they hold: the next number other than 0, and the odd texts marked as not
// valid. The first search reads values_ row by row and wraps round at the end; the others walk
// odd_, whose hash order means nothing, so an ordered result needs a sort or a comparison.
// Repairing turns the invalid cells into plain zeros.
std::optional<QPoint> IntegerCells::nextWeight(QPoint after) const {
    // Storage fresh from the allocator holds zeros only, and is not even read.
    if (knownZero_ || values_.size() == 0) return std::nullopt;
    const int32_t* begin = values_.data();
    const int32_t* end = begin + values_.size();
    // One past the given cell; after the last cell this equals end, and the first scan finds
    // nothing.
    const int32_t* start =
        valueArea().contains(after)
            ? begin + indexOf(after.x() - fixedCols(), after.y() - fixedRows()) + 1
            : begin;
    const int32_t* hit = firstNonZero(start, end);
    if (hit == end) {
        // The wrapped scan ends with the given cell itself, so a lone weight is found again from
        // its own place.
        hit = firstNonZero(begin, start);
        if (hit == start) return std::nullopt;
    }
    return cellAt(std::size_t(hit - begin));
}

std::vector<std::pair<QPoint, QString>> IntegerCells::invalidCells() const {
    std::vector<std::pair<QPoint, QString>> cells;
    for (const auto& [index, odd] : odd_)
        if (!odd.valid) cells.emplace_back(cellAt(index), odd.text);
    // Column by column, and from top to bottom within a column.
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.x(), a.first.y()) < std::pair(b.first.x(), b.first.y());
    });
    return cells;
}
std::vector<QPoint> IntegerCells::invalidCellsIn(const QRect& rect) const {
    std::vector<QPoint> cells;
    for (const std::size_t index : oddTextsIn(rect))
        if (!odd_.at(index).valid) cells.push_back(cellAt(index));
    return cells;
}
// Picks the cell that would come first in invalidCells, in one pass without a sort, but gives its
// place without the fixed columns and rows.
std::optional<IntegerCells::InvalidCell> IntegerCells::firstInvalidColumnMajor() const {
    std::optional<InvalidCell> first;
    for (const auto& [index, odd] : odd_) {
        if (odd.valid) continue;
        const int col = int(index % std::size_t(valueCols()));
        const int row = int(index / std::size_t(valueCols()));
        if (!first || col < first->valueCol || (col == first->valueCol && row < first->valueRow))
            first = InvalidCell{col, row, odd.text};
    }
    return first;
}

int IntegerCells::repairInvalid() {
    int repaired = 0;
    for (auto it = odd_.begin(); it != odd_.end();) {
        if (it->second.valid) {
            ++it;
            continue;
        }
        values_.data()[it->first] = 0;
        // erase returns the next entry, so the loop must not step on as well.
        it = odd_.erase(it);
        ++repaired;
    }
    return repaired;
}
