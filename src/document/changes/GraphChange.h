#pragma once

#include <optional>
#include <utility>

#include "document/GraphSnapshot.h"
#include "document/changes/CellChange.h"

// The user replaced the whole graph: "Akzeptieren" or an import.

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
