#pragma once

#include <optional>
#include <string>
#include <vector>

#include "document/IntegerCells.h"

// Nodes that come and go in the matrix grid given, the bound names list (see
// GridBinding) and the document. Nodes are counted from 0 here: node k is row and
// column k + 2 of the matrix grid.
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
void InsertNodes(IntegerCells& cells, int at, int count);
// Nodes at to at + count - 1 go.
RemovedNodes RemoveNodes(IntegerCells& cells, int at, int count);
void RestoreNodes(IntegerCells& cells, const RemovedNodes& removed);

// "Knoten ordnen nach": node k takes the place of node order[k] (order holds every
// node once), its weights, texts and name with it, in the grid, the names list and
// the document. ordered, when given, holds the grid's values in that order already
// (OrderedCopy). Throws with nothing changed when memory runs short. Notifies the
// names; the notice of the values is the grid's, whose step this is, so that the
// grids' watchers go through 10^8 cells once, not twice.
void PermuteNodes(IntegerCells& cells, const std::vector<int>& order, ZeroedBuffer ordered = {});
// The order that puts nodes permuted by order back.
std::vector<int> InverseOrder(const std::vector<int>& order);
