// Pasted text into grid cells: fields come in reading order within the table's
// size, the integer grid keeps every pasted text exactly as the plain text grid
// does, its block copies bring the texts back, copied text reads back as the cells
// it came from, and a paste over any selection writes its fields where they belong
// and nothing else.
#include <QString>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "document/GridCells.h"
#include "document/IntegerCells.h"
#include "document/PasteArea.h"
#include "document/TabularText.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

bool sameTexts(const GridCells& a, const GridCells& b) {
    for (int row = 0; row < a.rowCount(); ++row)
        for (int col = 0; col < a.colCount(); ++col)
            if (a.text(col, row) != b.text(col, row)) return false;
    return true;
}

QSize sizeOf(const TabularText& table) {
    return QSize(table.colCount(), table.rowCount());
}

// The whole table into a grid of its size, from the first cell.
template <typename Cells>
void pasteInto(Cells& cells, const TabularText& table) {
    cells.resize(table.colCount(), table.rowCount());
    // Cells a short row leaves out hold the same text in either grid.
    cells.fill(cells.valueArea(), QStringLiteral("0"));
    PasteFields(cells, table, PasteArea(QRect(0, 0, 1, 1), sizeOf(table), cells.valueArea()));
}

// A grid of one fixed column and row around 3 x 3 value cells, every cell ".".
constexpr int kSide = 4;

template <typename Cells>
void blankSmallGrid(Cells& cells) {
    if (cells.colCount() != kSide) cells.resize(kSide, kSide);
    cells.fill(cells.valueArea(), QStringLiteral("."));
    for (int i = 0; i < kSide; ++i) {
        cells.setTextQuietly(i, 0, QStringLiteral("."));
        cells.setTextQuietly(0, i, QStringLiteral("."));
    }
}

// The table's fields that can reach the small grid's value cells.
using Fields = std::array<std::array<std::optional<QString>, kSide - 1>, kSide - 1>;

// The table pasted over selected in the small grid: the target holds only value
// cells, and either is the selection's value cells, filled with the one value, or
// starts at the first of them and reaches as far as the block and the grid do. Its
// cells get their fields; every other cell keeps its text.
void pasteOverSelection(const TabularText& table, const Fields& fields, const QRect& selected,
                        TextCells& plain, IntegerCells& integers) {
    blankSmallGrid(plain);
    blankSmallGrid(integers);
    const QRect values = plain.valueArea();
    const PasteTarget target = PasteArea(selected, sizeOf(table), values);
    const QRect over = selected & values;
    require(values.contains(target.area) || target.area.isEmpty(), "pasted outside the values");
    require(target.fill == (sizeOf(table) == QSize(1, 1) && over.width() * over.height() > 1),
            "fills when it should not, or not when it should");
    if (sizeOf(table).isEmpty()) {
        require(target.area.isEmpty(), "an empty table pasted cells");
    } else if (target.fill) {
        require(target.area == over, "a fill misses the selected cells");
    } else {
        require(target.area.topLeft() == over.topLeft(), "a block starts elsewhere");
        require(target.area.width() == std::min(table.colCount(), values.right() - over.left() + 1),
                "a block has the wrong width");
        require(
            target.area.height() == std::min(table.rowCount(), values.bottom() - over.top() + 1),
            "a block has the wrong height");
    }
    PasteFields(plain, table, target);
    PasteFields(integers, table, target);
    require(sameTexts(plain, integers), "the integer grid pasted other texts");
    for (int row = 0; row < kSide; ++row) {
        for (int col = 0; col < kSide; ++col) {
            std::optional<QString> field;
            if (target.area.contains(col, row))
                field = target.fill ? fields[0][0]
                                    : fields[std::size_t(row - target.area.top())]
                                            [std::size_t(col - target.area.left())];
            require(plain.text(col, row) == field.value_or(QStringLiteral(".")),
                    "a cell holds another text than its field");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 8192) return -1;
    const QString text = QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(size));
    const TabularText table(text);

    int lastRow = 0, nextCol = 0;
    Fields fields;
    table.forEachField([&](int row, int col, QStringView field) {
        require(row >= lastRow && row < table.rowCount(), "rows out of order");
        if (row > lastRow) nextCol = 0;
        require(col == nextCol && col < table.colCount(), "fields out of order");
        lastRow = row;
        nextCol = col + 1;
        if (row < kSide - 1 && col < kSide - 1)
            fields[std::size_t(row)][std::size_t(col)] = field.toString();
    });
    // Every selection of value cells, and one that takes in the fixed cells. Each
    // paste reads the whole text again: short texts only, which give tables of every
    // shape that matters to a grid of this size.
    const int firstTop = size <= 256 ? 1 : kSide;
    TextCells small(1, 1);
    IntegerCells smallIntegers(1, 1);
    for (int top = firstTop; top < kSide; ++top)
        for (int left = 1; left < kSide; ++left)
            for (int bottom = top; bottom < kSide; ++bottom)
                for (int right = left; right < kSide; ++right)
                    pasteOverSelection(table, fields,
                                       QRect(QPoint(left, top), QPoint(right, bottom)), small,
                                       smallIntegers);
    if (firstTop < kSide)
        pasteOverSelection(table, fields, QRect(0, 0, kSide, kSide), small, smallIntegers);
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
