#include "document/changes/SparseChange.h"

void SparseChange::swap(GridCells& cells) {
    saved_ = AsIntegerCells(cells).swapCells(saved_);
}
