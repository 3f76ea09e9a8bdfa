#pragma once

#include <QRect>
#include <cstddef>
#include <optional>

#include "document/GridCells.h"
#include "document/IntegerCells.h"

// The texts of a rectangle of value cells as an undo step keeps them, the smaller
// way: integer cells that are mostly 0 as their values that are not 0 and their odd
// texts (SparseCells), any other cells densely (CellBlock). A Delete of a whole
// 9999-node matrix that holds a few weights so keeps a few bytes, not 400 MB.
class SavedArea {
public:
    explicit SavedArea(CellBlock block);
    static SavedArea save(const GridCells& cells, const QRect& rect);
    // The same when it holds at most `most` bytes, else nothing; a large area is
    // given up as soon as that is clear.
    static std::optional<SavedArea> saveWithin(const GridCells& cells, const QRect& rect,
                                               std::size_t most);

    const QRect& rect() const { return rect_; }
    std::size_t bytes() const;
    // Writes the saved texts back into the rectangle. No notice.
    void restore(GridCells& cells) const;

private:
    explicit SavedArea(const QRect& rect, SparseCells sparse);

    QRect rect_;
    std::optional<CellBlock> dense_;
    std::optional<SparseCells> sparse_;
};
