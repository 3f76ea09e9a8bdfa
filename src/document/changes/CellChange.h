#pragma once

#include <QRect>
#include <cstddef>
#include <functional>
#include <memory>

#include "document/GridCells.h"
#include "document/SlicedRead.h"

// One change of a grid's value cells, as the undo history keeps it: the texts the
// cells do not show at present. Swapping puts them back and keeps the texts they
// replace, so the same call undoes and redoes.
class CellChange {
public:
    virtual ~CellChange() = default;
    virtual void swap(GridCells& cells) = 0;
    // A swap that would hold up the GUI thread long gets ready between events first:
    // the read returned does what can be done before, and calls ready once the swap
    // will be quick; it follows the edits of the cells meanwhile. Nothing when the
    // swap is quick anyway.
    virtual std::unique_ptr<SlicedRead> prepareSwap(GridCells& cells, std::function<void()> ready) {
        (void)cells;
        (void)ready;
        return nullptr;
    }
    // Memory the change holds.
    virtual std::size_t bytes() const = 0;
    // The cells to show the user after an undo or redo.
    virtual QRect area() const = 0;
    // A rectangle that holds every cell of the change.
    virtual QRect bounds() const = 0;
};
