#pragma once

#include <QRect>
#include <QSize>

class GridCells;
class TabularText;

// Where pasted cells land in a grid (grid coordinates throughout).
struct PasteTarget {
    QRect area;         // the cells the paste writes; empty when it writes none
    bool fill = false;  // the one pasted value goes into every cell of area
};

// A block of blockSize (columns x rows) pasted over the selected cells; of these,
// only the value cells (valueArea) count. One value fills a selection of more than
// one cell; a block goes from the selection's first cell as far as the value cells
// reach, whatever the selection's size.
PasteTarget PasteArea(const QRect& selected, const QSize& blockSize, const QRect& valueArea);

// Writes the table's fields into target's cells, which lie inside the value area,
// without a notice. A cell the table has no field for keeps its text.
void PasteFields(GridCells& cells, const TabularText& table, const PasteTarget& target);
