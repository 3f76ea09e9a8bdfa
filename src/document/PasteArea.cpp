/*
 * Works out which value cells a paste covers, then writes the fields there. PasteArea clips the
 * block to the value area, and PasteFields drops the fields that fall outside the clipped target.
 */
#include "document/PasteArea.h"

#include <algorithm>

#include "document/GridCells.h"
#include "document/TabularText.h"

PasteTarget PasteArea(const QRect& selected, const QSize& blockSize, const QRect& valueArea) {
    if (selected.isEmpty() || blockSize.isEmpty()) return {};
    // Only the selection's value cells are pasted over.
    const QRect over = selected & valueArea;
    if (over.isEmpty()) return {};
    if (blockSize == QSize(1, 1) && (over.width() > 1 || over.height() > 1)) return {over, true};
    // The block's far corner, clamped to the value area before it could overflow.
    const auto reach = [](int first, int size, int last) {
        // The sum is made in 64 bits, so a huge block can't overflow. First 8, size 5 and last 10
        // give 10 instead of 12.
        return int(std::min(qint64(first) + size - 1, qint64(last)));
    };
    const QPoint end(reach(over.left(), blockSize.width(), valueArea.right()),
                     reach(over.top(), blockSize.height(), valueArea.bottom()));
    return {QRect(over.topLeft(), end), false};
}

void PasteFields(GridCells& cells, const TabularText& table, const PasteTarget& target) {
    table.forEachField([&](int row, int col, QStringView field) {
        // A fill target comes from a 1 x 1 block, so its one field covers the whole area.
        if (target.fill) {
            cells.fill(target.area, field);
            return;
        }
        const QPoint cell = target.area.topLeft() + QPoint(col, row);
        if (target.area.contains(cell)) cells.setTextQuietly(cell.x(), cell.y(), field);
    });
}
