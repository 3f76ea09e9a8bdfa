/*
 * Saves what the rectangle shows now before overwriting it, then keeps that for the next swap.
 */
#include "document/changes/BlockChange.h"

void BlockChange::swap(GridCells& cells) {
    SavedArea present = SavedArea::save(cells, saved_.rect());
    saved_.restore(cells);
    saved_ = std::move(present);
}
