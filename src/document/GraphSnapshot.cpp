/*
 * Copies the graph into sparse form and writes it back. The size forecast and the copy apply the
 * same test to names, so the two must change together. Restoring sets up a graph of the stored
 * size first and then lays the stored weights and names over it.
 */
#include "document/GraphSnapshot.h"

#include <limits>

#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/MatrixProcedures.h"

namespace {

std::size_t nameBytes(const std::string& name) {
    // Names of up to 15 bytes are counted as lying inside the string object; a longer one adds its
    // heap buffer.
    return sizeof(std::pair<int, std::string>) + (name.size() > 15 ? name.capacity() : 0);
}

}  // namespace

std::size_t GraphSnapshot::bytes() const {
    std::size_t total = sizeof(*this) - sizeof(cells) + cells.bytes();
    for (const auto& [node, name] : names) total += nameBytes(name);
    return total;
}

std::size_t GraphSnapshotBytes() {
    const IntegerCells& grid = BoundMatrixGrid();
    // bytesFor() already includes the SparseCells object, so its share of GraphSnapshot is taken
    // off once.
    std::size_t total =
        sizeof(GraphSnapshot) - sizeof(SparseCells) + SparseCells::bytesFor(grid.nonZeroCount());
    total += grid.oddTextBytes();
    for (int k = 0; k < NodeCount(); ++k)
        if (Knotennamen[std::size_t(k)] != DefaultName(k + 1))
            total += nameBytes(Knotennamen[std::size_t(k)]);
    return total;
}

GraphSnapshot TakeGraphSnapshot() {
    GraphSnapshot snapshot{NodeCount(), BoundMatrixGrid().nonZeroCells(), {}};
    // k counts from 0 but DefaultName() from 1, hence k + 1.
    for (int k = 0; k < NodeCount(); ++k)
        if (Knotennamen[std::size_t(k)] != DefaultName(k + 1))
            snapshot.names.emplace_back(k, Knotennamen[std::size_t(k)]);
    return snapshot;
}

void RestoreGraphSnapshot(const GraphSnapshot& snapshot) {
    // The size must be set first: the stored cell indexes and node numbers fit only a graph of
    // snapshot.nodes nodes.
    MatrixInitialisieren(snapshot.nodes);
    MatrixNullen();
    BoundMatrixGrid().restoreCells(snapshot.cells);
    for (const auto& [node, name] : snapshot.names) Knotennamen[std::size_t(node)] = name;
    if (!snapshot.names.empty()) {
        NamenAnzeigen();
        FillNamesList();
    }
    BoundMatrixGrid().notifyValuesChanged();
}
