#pragma once

#include <utility>

#include "document/changes/CellChange.h"

// The user typed into a cell, or pasted, cut or deleted a block of cells.

// A rectangle of cells: an edit, a paste, a cut, a delete.
class BlockChange : public CellChange {
public:
    explicit BlockChange(CellBlock saved) : saved_(std::move(saved)) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override { return saved_.bytes(); }
    QRect area() const override { return saved_.rect; }
    QRect bounds() const override { return saved_.rect; }

    // What a block change of rect would hold at least.
    static std::size_t bytesFor(const QRect& rect);

private:
    CellBlock saved_;
};
