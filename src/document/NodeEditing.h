#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "document/CellChange.h"
#include "document/IntegerCells.h"

// Nodes that come and go in the bound grids (see GridBinding) and the document.
// Nodes are counted from 0 here: node k is row and column k + 2 of the matrix grid.
// The grid is the working copy, so the document's weights only take the new size
// (all 0): every export brings them up to date from the grid first.

// What removing nodes keeps to put them back: their rows and columns, and names.
struct RemovedNodes {
    RemovedLines lines;
    std::vector<std::string> names;

    std::size_t bytes() const;
    // What removing count of n nodes keeps at least.
    static std::size_t bytesFor(int n, int count) { return RemovedLines::bytesFor(n, count); }
};

// count new nodes before node at (at == NodeCount() appends them): weights 0, and
// the default names of their new numbers. The other nodes keep their weights, texts
// and names; the number headers and the names list follow. Throws EOutOfMemory with
// nothing changed. No notice but the grids' new size.
void InsertNodes(int at, int count);
// Nodes at to at + count - 1 go.
RemovedNodes RemoveNodes(int at, int count);
void RestoreNodes(const RemovedNodes& removed);

// One step of nodes coming or going, as the history keeps it: either the nodes an
// insertion made, which its undo removes, or removed nodes, which it puts back.
class NodeChange : public CellChange {
public:
    // The step of inserting count nodes before node at.
    static std::unique_ptr<NodeChange> inserted(int at, int count);
    // The step of removing nodes at to at + count - 1: its first swap removes them
    // and keeps what they held.
    static std::unique_ptr<NodeChange> removal(int at, int count);

    void swap(GridCells& cells) override;
    std::size_t bytes() const override;
    // The diagonal cell of the first node that came or went, or of the one after.
    QRect area() const override;
    QRect bounds() const override;

private:
    NodeChange(int at, int count, int nodesAfter) : at_(at), count_(count), nodes_(nodesAfter) {}

    int at_;
    int count_;
    // The node count this change applies to: a change cut short leaves another.
    int nodes_;
    std::optional<RemovedNodes> removed_;
};
