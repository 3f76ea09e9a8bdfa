#pragma once

#include <QPoint>
#include <QString>
#include <utility>
#include <vector>

#include "document/GridCells.h"

// One change of a grid's value cells, as the undo history keeps it: the texts the
// cells do not show at present. Swapping puts them back and keeps the texts they
// replace, so the same call undoes and redoes.
class CellChange {
public:
    virtual ~CellChange() = default;
    virtual void swap(GridCells& cells) = 0;
    // Memory the change holds.
    virtual std::size_t bytes() const = 0;
    // The cells to show the user after an undo or redo.
    virtual QRect area() const = 0;
    // A rectangle that holds every cell of the change.
    virtual QRect bounds() const = 0;
};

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

// Cells here and there: the repairs of the check on leaving.
class ScatteredChange : public CellChange {
public:
    explicit ScatteredChange(std::vector<std::pair<QPoint, QString>> saved)
        : saved_(std::move(saved)) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override;
    // The first of the cells.
    QRect area() const override;
    QRect bounds() const override;

private:
    std::vector<std::pair<QPoint, QString>> saved_;
};
