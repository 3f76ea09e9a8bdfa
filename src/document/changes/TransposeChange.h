#pragma once

#include "document/IntegerCells.h"
#include "document/changes/CellChange.h"

// The user transposed the matrix ("Transponieren").

// Rows and columns swapped: its own undo, holding nothing.
class TransposeChange : public CellChange {
public:
    explicit TransposeChange(QRect bounds) : bounds_(bounds) {}
    void swap(GridCells& cells) override { AsIntegerCells(cells).transpose(); }
    std::size_t bytes() const override { return sizeof(*this); }
    QRect area() const override { return {}; }
    QRect bounds() const override { return bounds_; }

private:
    QRect bounds_;
};
