#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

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
