/*
 * Removes nodes or puts them back in turn; whether removed_ holds anything decides which, and
 * nodes_ follows the count.
 */
#include "document/changes/NodeChange.h"

#include <algorithm>

#include "document/GraphDocument.h"

std::unique_ptr<NodeChange> NodeChange::inserted(int at, int count) {
    // Expects the count from before the insertion: 5 nodes and 2 inserted give 7, the size at
    // which the undo applies.
    return std::unique_ptr<NodeChange>(new NodeChange(at, count, NodeCount() + count));
}

std::unique_ptr<NodeChange> NodeChange::removal(int at, int count) {
    return std::unique_ptr<NodeChange>(new NodeChange(at, count, NodeCount()));
}

void NodeChange::swap(GridCells& cells) {
    IntegerCells& matrix = AsIntegerCells(cells);
    if (matrix.valueCols() != nodes_) return;
    if (removed_) {
        RestoreNodes(matrix, *removed_);
        removed_.reset();
        nodes_ += count_;
    } else {
        removed_ = RemoveNodes(matrix, at_, count_);
        nodes_ -= count_;
    }
}

std::size_t NodeChange::bytes() const {
    return sizeof(*this) + (removed_ ? removed_->bytes() : 0);
}

QRect NodeChange::area() const {
    // After removing the last nodes at_ lies past the end: at_ 4 with 4 nodes left gives cell 5.
    const int node = std::min(at_, NodeCount() - 1) + 2;
    return QRect(node, node, 1, 1);
}

QRect NodeChange::bounds() const {
    return QRect(0, 0, kMaxNodes + 2, kMaxNodes + 2);
}
