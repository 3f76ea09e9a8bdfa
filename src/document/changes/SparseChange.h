#pragma once

#include <utility>

#include "document/IntegerCells.h"
#include "document/changes/CellChange.h"

// The user made the matrix symmetric ("Symmetrisch machen"), or cleared the cells
// marked here and there (Delete).

// Cells of the matrix grid kept sparsely: the lower triangle "Symmetrisch machen"
// overwrote, or the marked cells. shown is the cell to show after an undo or redo,
// if any.
class SparseChange : public CellChange {
public:
    SparseChange(SparseCells saved, QRect bounds, QRect shown = {})
        : saved_(std::move(saved)), bounds_(bounds), shown_(shown) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override { return saved_.bytes(); }
    QRect area() const override { return shown_; }
    QRect bounds() const override { return bounds_; }

private:
    SparseCells saved_;
    QRect bounds_;
    QRect shown_;
};
