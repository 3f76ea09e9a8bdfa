#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "document/CellChange.h"
#include "document/IntegerCells.h"

// The whole graph of the bound grids (see GridBinding), kept sparsely so that a
// large graph of few edges costs little: its node count, the weights that are not
// 0 and the texts that are no plain decimal, and the names that are not the
// defaults.
struct GraphSnapshot {
    int nodes = 0;
    SparseCells cells;
    std::vector<std::pair<int, std::string>> names;  // node (from 0), name

    std::size_t bytes() const;
};

// What TakeGraphSnapshot() would hold, found without taking it.
std::size_t GraphSnapshotBytes();
GraphSnapshot TakeGraphSnapshot();
// Makes the snapshot's graph the document and the grids' content, as an import
// would. Throws EOutOfMemory with nothing changed.
void RestoreGraphSnapshot(const GraphSnapshot& snapshot);

// A step that replaced the whole graph ("Akzeptieren", an import): it holds the
// graph the grids do not show. A graph too large for limit bytes is not kept; the
// step then holds nothing and cannot be taken back again.
class GraphChange : public CellChange {
public:
    GraphChange(GraphSnapshot saved, std::size_t limit) : saved_(std::move(saved)), limit_(limit) {}
    void swap(GridCells& cells) override;
    // More than any limit when the step holds nothing.
    std::size_t bytes() const override;
    QRect area() const override { return {}; }
    QRect bounds() const override;

private:
    std::optional<GraphSnapshot> saved_;
    std::size_t limit_;
};
