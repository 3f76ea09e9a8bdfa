#include "document/changes/SparseChange.h"

void SparseChange::swap(GridCells& cells) {
    saved_ = static_cast<IntegerCells&>(cells).swapCells(saved_);
}
