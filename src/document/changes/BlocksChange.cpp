/*
 * Exchanges several rectangles with the grid as one step, so that one undo takes back all of them.
 */
#include "document/changes/BlocksChange.h"

void BlocksChange::swap(GridCells& cells) {
    std::vector<SavedArea> present;
    present.reserve(saved_.size());
    // All are saved before any is restored: where two overlap, saving later would pick up text
    // just put back.
    for (const SavedArea& area : saved_) present.push_back(SavedArea::save(cells, area.rect()));
    for (const SavedArea& area : saved_) area.restore(cells);
    saved_ = std::move(present);
}

std::size_t BlocksChange::bytes() const {
    std::size_t total = sizeof(*this);
    for (const SavedArea& area : saved_) total += area.bytes();
    return total;
}

QRect BlocksChange::bounds() const {
    QRect all;
    for (const SavedArea& area : saved_) all |= area.rect();
    return all;
}
