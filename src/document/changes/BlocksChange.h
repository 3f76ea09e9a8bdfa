#pragma once

#include <utility>
#include <vector>

#include "document/SavedArea.h"
#include "document/changes/CellChange.h"

// The user edited, pasted, cut or deleted cells while editing undirected.

// Rectangles changed together, which may overlap: an edit and its mirror image.
// Every rectangle is saved from the same texts, so the overlaps agree.
class BlocksChange : public CellChange {
public:
    explicit BlocksChange(std::vector<SavedArea> saved) : saved_(std::move(saved)) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override;
    QRect area() const override { return saved_.front().rect(); }
    QRect bounds() const override;

private:
    std::vector<SavedArea> saved_;
};
