/*
 * Exchanges the whole graph with a held snapshot, as long as one is held.
 */
#include "document/changes/GraphChange.h"

#include <limits>

#include "document/GraphDocument.h"

void GraphChange::swap(GridCells&) {
    if (!saved_) return;
    std::optional<GraphSnapshot> present;
    // Measured before the restore replaces the graph; above the limit saved_ ends up empty, and
    // later swaps do nothing.
    if (GraphSnapshotBytes() <= limit_) present = TakeGraphSnapshot();
    RestoreGraphSnapshot(*saved_);
    saved_ = std::move(present);
}

std::size_t GraphChange::bytes() const {
    return saved_ ? saved_->bytes() : std::numeric_limits<std::size_t>::max();
}

QRect GraphChange::bounds() const {
    return QRect(0, 0, kMaxNodes + 2, kMaxNodes + 2);
}
