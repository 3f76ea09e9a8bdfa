#pragma once

#include <QRect>
#include <QStringList>

#include "document/GridCells.h"

// The texts of the cells of area, row after row.
inline QStringList CellTexts(const GridCells& cells, const QRect& area) {
    QStringList texts;
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int col = area.left(); col <= area.right(); ++col) texts << cells.text(col, row);
    return texts;
}

// The texts of all cells, the fixed ones included, row after row.
inline QStringList CellTexts(const GridCells& cells) {
    return CellTexts(cells, QRect(0, 0, cells.colCount(), cells.rowCount()));
}
