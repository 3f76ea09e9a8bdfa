/*
 * Copies an edited area of a square grid onto its transpose. MirrorArea swaps the axes of the
 * rectangle, and WriteMirror reads the whole area into a block before it writes, so overlapping
 * source and target cells can't disturb each other.
 */
#include "document/Mirror.h"

#include <unordered_map>

#include "document/GridCells.h"

// Swapped coordinates only hit the mirrored value when the headers are as wide as they are high.
// Columns 5 to 7 of row 2 give column 2, rows 5 to 7.
QRect MirrorArea(const GridCells& cells, const QRect& area) {
    if (cells.fixedCols() != cells.fixedRows() || cells.valueCols() != cells.valueRows()) return {};
    return QRect(area.top(), area.left(), area.height(), area.width());
}

void WriteMirror(GridCells& cells, const QRect& area, bool uniform) {
    const QRect mirror = MirrorArea(cells, area);
    if (mirror.isEmpty()) return;
    if (uniform) {
        // A mirror inside area already holds the uniform text.
        if (!area.contains(mirror)) cells.fill(mirror, cells.text(area.left(), area.top()));
        return;
    }
    const CellBlock source = cells.saveBlock(area);
    std::unordered_map<std::size_t, const QString*> texts;
    for (const auto& [index, text] : source.texts) texts.emplace(index, &text);
    const std::size_t width = std::size_t(area.width());
    const auto sourceIndex = [&](int col, int row) {
        return std::size_t(row - area.top()) * width + std::size_t(col - area.left());
    };
    CellBlock target{mirror, std::vector<int32_t>(source.values.size()), {}};
    std::size_t index = 0;
    for (int row = mirror.top(); row <= mirror.bottom(); ++row) {
        for (int col = mirror.left(); col <= mirror.right(); ++col, ++index) {
            // The cell itself when it lies in area above the diagonal, else its mirror.
            const bool own = area.contains(col, row) && row < col;
            // For a target outside the own case, (row, col) lies in area because mirror is its
            // transpose.
            const std::size_t from = own ? sourceIndex(col, row) : sourceIndex(row, col);
            target.values[index] = source.values[from];
            if (const auto it = texts.find(from); it != texts.end())
                target.texts.emplace_back(index, *it->second);
        }
    }
    cells.restoreBlock(target);
}
