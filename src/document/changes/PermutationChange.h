#pragma once

#include <utility>
#include <vector>

#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/NodeEditing.h"
#include "document/changes/CellChange.h"

// The user ordered the nodes ("Knoten ordnen nach").

// Nodes in another order: each swap puts them in the order it holds and keeps the
// way back instead.
class PermutationChange : public CellChange {
public:
    // next: the order the first swap (the undo) applies.
    explicit PermutationChange(std::vector<int> next) : next_(std::move(next)) {}
    void swap(GridCells& cells) override {
        IntegerCells& matrix = AsIntegerCells(cells);
        if (matrix.valueCols() != int(next_.size())) return;
        PermuteNodes(matrix, next_);
        next_ = InverseOrder(next_);
    }
    std::size_t bytes() const override { return sizeof(*this) + next_.capacity() * sizeof(int); }
    QRect area() const override { return {}; }
    QRect bounds() const override { return QRect(0, 0, kMaxNodes + 2, kMaxNodes + 2); }

private:
    std::vector<int> next_;
};
