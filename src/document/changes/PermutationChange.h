#pragma once

#include <utility>
#include <vector>

#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/NodeEditing.h"
#include "document/OrderedCopy.h"
#include "document/changes/CellChange.h"

// The user ordered the nodes ("Knoten ordnen nach").

// Nodes in another order: each swap puts them in the order it holds and keeps the
// way back instead. In a large grid the swap gets ready by copying the cells in
// that order between events: moving 10^8 cells in place held up the GUI thread for
// 18 to 38 ms.
class PermutationChange : public CellChange {
public:
    // Grids of fewer cells move theirs in place at once, in a millisecond or two.
    static constexpr std::size_t kPreparedCells = std::size_t(1) << 22;

    // next: the order the first swap (the undo) applies.
    explicit PermutationChange(std::vector<int> next) : next_(std::move(next)) {}
    void swap(GridCells& cells) override {
        IntegerCells& matrix = AsIntegerCells(cells);
        if (matrix.valueCols() != int(next_.size())) return;
        PermuteNodes(matrix, next_, std::move(prepared_));
        next_ = InverseOrder(next_);
    }
    std::unique_ptr<SlicedRead> prepareSwap(GridCells& cells,
                                            std::function<void()> ready) override {
        IntegerCells& matrix = AsIntegerCells(cells);
        if (matrix.valueCols() != int(next_.size()) || matrix.valueCount() < kPreparedCells)
            return nullptr;
        return std::make_unique<OrderedCopy>(
            matrix, next_, [this, ready = std::move(ready)](ZeroedBuffer ordered) {
                prepared_ = std::move(ordered);
                ready();
            });
    }
    std::size_t bytes() const override { return sizeof(*this) + next_.capacity() * sizeof(int); }
    QRect area() const override { return {}; }
    QRect bounds() const override { return QRect(0, 0, kMaxNodes + 2, kMaxNodes + 2); }

private:
    std::vector<int> next_;
    ZeroedBuffer prepared_;  // the cells in the order next_, when got ready
};
