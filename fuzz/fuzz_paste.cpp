// Pasted text into grid cells: fields come in reading order within the table's
// size, the integer grid keeps every pasted text exactly as the plain text grid
// does, its block copies bring the texts back, and copied text reads back as the
// cells it came from.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "document/GridCells.h"
#include "document/IntegerCells.h"
#include "document/TabularText.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

template <typename Cells>
void pasteInto(Cells& cells, const TabularText& table) {
    cells.resize(table.colCount(), table.rowCount());
    // Cells a short row leaves out hold the same text in either grid.
    cells.fill(QRect(0, 0, table.colCount(), table.rowCount()), QStringLiteral("0"));
    table.forEachField(
        [&](int row, int col, QStringView field) { cells.setTextQuietly(col, row, field); });
}

bool sameTexts(const GridCells& a, const GridCells& b) {
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.colCount(); ++col)
            if (a.text(col, row) != b.text(col, row)) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return -1;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const TabularText table(text);

    int lastRow = 0, nextCol = 0;
    table.forEachField([&](int row, int col, QStringView) {
        require(row >= lastRow && row < table.rowCount(), "rows out of order");
        if (row > lastRow) nextCol = 0;
        require(col == nextCol && col < table.colCount(), "fields out of order");
        lastRow = row;
        nextCol = col + 1;
    });
    if (table.rowCount() == 0) return 0;
    if (std::size_t(table.rowCount()) * std::size_t(table.colCount()) > 20000) return 0;

    TextCells plain(0, 0);
    IntegerCells integers(0, 0);
    pasteInto(plain, table);
    pasteInto(integers, table);
    require(sameTexts(plain, integers), "the integer grid changed a pasted text");

    const QRect all(0, 0, table.colCount(), table.rowCount());
    const CellBlock block = integers.saveBlock(all);
    integers.fill(all, QStringLiteral("x"));
    integers.restoreBlock(block);
    require(sameTexts(plain, integers), "a block did not bring the texts back");

    const std::optional<QString> copied = RangeText(plain, all, 1 << 24);
    require(copied.has_value(), "copy refused");
    TextCells again(0, 0);
    pasteInto(again, TabularText(*copied));
    // Copied text always has every row's fields, so the sizes agree.
    require(again.colCount() == plain.colCount() && again.rowCount() == plain.rowCount(),
            "copied text has another size");
    require(sameTexts(plain, again), "copied text reads back differently");
    return 0;
}
