#pragma once

#include <QRect>

class GridCells;

// Undirected editing of a square grid: value (c, r) stands for the same edge as
// value (r, c).

// The cells of area's mirror image (grid coordinates); empty when the grid is not
// square.
QRect MirrorArea(const GridCells& cells, const QRect& area);

// Writes the texts of area's cells onto their mirror images. Where a cell and its
// mirror both lie in area, the one above the diagonal wins. With uniform, every
// cell of area holds the same text. No notice.
void WriteMirror(GridCells& cells, const QRect& area, bool uniform);
