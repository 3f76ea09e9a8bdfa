#pragma once

#include <utility>

#include "document/SavedArea.h"
#include "document/changes/CellChange.h"

// The user typed into a cell, or pasted, cut or deleted a block of cells.

// A rectangle of cells: an edit, a paste, a cut, a delete.
class BlockChange : public CellChange {
public:
    explicit BlockChange(SavedArea saved) : saved_(std::move(saved)) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override { return saved_.bytes(); }
    QRect area() const override { return saved_.rect(); }
    QRect bounds() const override { return saved_.rect(); }

private:
    SavedArea saved_;
};
