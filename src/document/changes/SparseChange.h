#pragma once

#include <utility>

#include "document/IntegerCells.h"
#include "document/changes/CellChange.h"

// The user made the matrix symmetric ("Symmetrisch machen").

// Cells of the matrix grid kept sparsely: the lower triangle "Symmetrisch machen"
// overwrote.
class SparseChange : public CellChange {
public:
    SparseChange(SparseCells saved, QRect bounds) : saved_(std::move(saved)), bounds_(bounds) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override { return saved_.bytes(); }
    QRect area() const override { return {}; }
    QRect bounds() const override { return bounds_; }

private:
    SparseCells saved_;
    QRect bounds_;
};
