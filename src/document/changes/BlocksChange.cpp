#include "document/changes/BlocksChange.h"

void BlocksChange::swap(GridCells& cells) {
    std::vector<CellBlock> present;
    present.reserve(saved_.size());
    for (const CellBlock& block : saved_) present.push_back(cells.saveBlock(block.rect));
    for (const CellBlock& block : saved_) cells.restoreBlock(block);
    saved_ = std::move(present);
}

std::size_t BlocksChange::bytes() const {
    std::size_t total = sizeof(*this);
    for (const CellBlock& block : saved_) total += block.bytes();
    return total;
}

QRect BlocksChange::bounds() const {
    QRect all;
    for (const CellBlock& block : saved_) all |= block.rect;
    return all;
}
