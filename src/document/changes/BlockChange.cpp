#include "document/changes/BlockChange.h"

void BlockChange::swap(GridCells& cells) {
    CellBlock present = cells.saveBlock(saved_.rect);
    cells.restoreBlock(saved_);
    saved_ = std::move(present);
}

std::size_t BlockChange::bytesFor(const QRect& rect) {
    return sizeof(CellBlock) +
           std::size_t(rect.width()) * std::size_t(rect.height()) * sizeof(int32_t);
}
