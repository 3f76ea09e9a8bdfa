#pragma once

#include <QPoint>
#include <QString>
#include <utility>
#include <vector>

#include "document/changes/CellChange.h"

// The user left the matrix grid with cells that held no integer, and they were repaired.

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
