#pragma once

#include <QPoint>
#include <QString>
#include <utility>
#include <vector>

#include "document/GridCells.h"
#include "document/IntegerCells.h"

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

// Rectangles changed together, which may overlap: an edit and its mirror image.
// Every rectangle is saved from the same texts, so the overlaps agree.
class BlocksChange : public CellChange {
public:
    explicit BlocksChange(std::vector<CellBlock> saved) : saved_(std::move(saved)) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override;
    QRect area() const override { return saved_.front().rect; }
    QRect bounds() const override;

private:
    std::vector<CellBlock> saved_;
};

// Cells of the matrix grid kept sparsely: the lower triangle "Symmetrisch machen"
// overwrote.
class SparseChange : public CellChange {
public:
    SparseChange(SparseCells saved, QRect bounds) : saved_(std::move(saved)), bounds_(bounds) {}
    void swap(GridCells& cells) override;
    std::size_t bytes() const override { return saved_.bytes(); }
    QRect area() const override { return {}; }
    QRect bounds() const override { return bounds_; }

private:
    SparseCells saved_;
    QRect bounds_;
};

// Rows and columns swapped: its own undo, holding nothing.
class TransposeChange : public CellChange {
public:
    explicit TransposeChange(QRect bounds) : bounds_(bounds) {}
    void swap(GridCells& cells) override { static_cast<IntegerCells&>(cells).transpose(); }
    std::size_t bytes() const override { return sizeof(*this); }
    QRect area() const override { return {}; }
    QRect bounds() const override { return bounds_; }

private:
    QRect bounds_;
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
