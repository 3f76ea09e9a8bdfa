/*
 * Checks reading and writing of tabular text, the placing of pasted cells and the saving of cell
 * blocks, partly against literal results and partly by round trips over random texts. Table-driven
 * cases give grids as flat strings, with "/" between rows and "|" between fields, so a whole grid
 * is compared at once. The random tests use fixed seeds, so a failure comes back on the next run.
 * Cells are addressed by column first, then row, as in QRect, whereas parsed fields are reported
 * by row first.
 */
#include <QRandomGenerator>
#include <QTest>
#include <limits>

#include "CellTexts.h"
#include "document/GridCells.h"
#include "document/IntegerCells.h"
#include "document/PasteArea.h"
#include "document/TabularText.h"

// Cells as tab-separated text: what copying writes and pasting reads, as spreadsheets
// exchange it, where pasted cells land, and the compact blocks the undo history keeps
// of a grid's cells.
class TestTabularText : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs each private slot as a test, except that a slot ending in _data first supplies
    // the rows for the slot it is named after. QFETCH looks up columns by name and type, so both
    // slots must agree on these.
    void readsFields_data();
    void readsFields();
    void writesRanges();
    void refusesTooLongText();
    void writtenTextReadsBack_data();
    void writtenTextReadsBack();
    void blocksRestoreEveryText();
    void pasteLandsOnTheValueCells_data();
    void pasteLandsOnTheValueCells();
    void pastedFieldsGoIntoTheirCells_data();
    void pastedFieldsGoIntoTheirCells();
};

namespace {

// The fields of pasted text, rows split by "/" and fields by "|".
QString fieldsOf(const TabularText& table) {
    // Sized from the row count up front, so a row that reports no field still takes its place as
    // an empty string between two "/".
    QList<QStringList> rows(table.rowCount());
    table.forEachField([&](int row, int col, QStringView field) {
        // The padding below lets a field arrive at any column: one skipped before it shows as an
        // empty field instead of an index out of range.
        QStringList& fields = rows[row];
        while (fields.size() <= col) fields << QString();
        fields[col] = field.toString();
    });
    QStringList lines;
    for (const QStringList& fields : rows) lines << fields.join(u'|');
    return lines.join(u'/');
}

}  // namespace

void TestTabularText::readsFields_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<int>("cols");

    // No rows and one empty row both flatten to an empty string, so the column count of 0 carries
    // the check here.
    QTest::newRow("empty") << ""
                           << "" << 0;
    QTest::newRow("one value") << "7"
                               << "7" << 1;
    QTest::newRow("tabs, final line break") << "1\t2\n3\t4\n"
                                            << "1|2/3|4" << 2;
    QTest::newRow("CR LF") << "1\t2\r\n3\t4\r\n"
                           << "1|2/3|4" << 2;
    QTest::newRow("CR only") << "1\t2\r3\t4"
                             << "1|2/3|4" << 2;
    // The column count is that of the widest row, here the second with 3, not that of the first.
    QTest::newRow("ragged rows") << "1\n2\t3\t4\n"
                                 << "1/2|3|4" << 3;
    QTest::newRow("empty line keeps its row") << "1\n\n2"
                                              << "1//2" << 1;
    // A tab separates fields, so one at the end of a line opens another, empty field and gives 2
    // columns.
    QTest::newRow("trailing tab is an empty field") << "1\t\n"
                                                    << "1|" << 2;
    QTest::newRow("empty fields between tabs") << "\t\t5"
                                               << "||5" << 3;
    QTest::newRow("blanks are kept") << " 1\t2 "
                                     << " 1|2 " << 2;
    QTest::newRow("semicolons") << "1;2;3"
                                << "1|2|3" << 3;
    // Unlike a tab, a semicolon at the end of a line closes the last field: three semicolons give
    // 3 columns, not 4.
    QTest::newRow("matrix file lines") << "0;5;0;\r\n1;0;0;\r\n"
                                       << "0|5|0/1|0|0" << 3;
    // A tab in the text makes the semicolons plain characters.
    QTest::newRow("semicolons inside tab fields") << "a;b\tc"
                                                  << "a;b|c" << 2;
    // Only the final semicolon is dropped: the first ends "1", the second ends an empty field,
    // which leaves 2 columns.
    QTest::newRow("empty field before a final semicolon") << "1;;"
                                                          << "1|" << 2;
    QTest::newRow("quoted tab and line break") << "\"a\tb\"\t\"c\nd\"\n"
                                               << "a\tb|c\nd" << 2;
    // The outer quotes go and each doubled quote inside becomes one.
    QTest::newRow("doubled quotes") << "\"say \"\"hi\"\"\"\t2"
                                    << "say \"hi\"|2" << 2;
    // A quote has its special meaning only as the first character of a field.
    QTest::newRow("quote inside a field is plain") << "5\"\t2"
                                                   << "5\"|2" << 2;
    // With no closing quote, the tab and the line break belong to the field, hence a single
    // column.
    QTest::newRow("unterminated quote runs to the end") << "\"abc\t2\n3"
                                                        << "abc\t2\n3" << 1;
    QTest::newRow("text after the closing quote") << "\"a\"b\tc"
                                                  << "ab|c" << 2;
}

void TestTabularText::readsFields() {
    QFETCH(QString, text);
    QFETCH(QString, fields);
    QFETCH(int, cols);
    const TabularText table(text);
    QCOMPARE(fieldsOf(table), fields);
    QCOMPARE(table.colCount(), cols);
}

void TestTabularText::writesRanges() {
    // Two fixed columns and rows in a grid of 6 by 6, so the value cells start at column 2, row 2.
    IntegerCells cells(2, 2);
    cells.resize(6, 6);
    cells.setText(2, 0, QStringLiteral("A"));
    cells.setText(3, 0, QStringLiteral("B\tC"));
    cells.setText(2, 1, QStringLiteral("1"));
    cells.setText(3, 1, QStringLiteral("2"));
    cells.setText(2, 2, QStringLiteral(" 12"));
    cells.setText(3, 2, QStringLiteral("$1F"));
    cells.setText(2, 3, QStringLiteral("\"x\""));
    cells.setText(3, 3, QStringLiteral("-5"));
    // Blanks and the hexadecimal spelling must survive as typed. The text "x" with its quotes is
    // written with each quote doubled and another pair around it, three on either side.
    QCOMPARE(RangeText(cells, QRect(2, 2, 2, 2), 1000),
             QStringLiteral(" 12\t$1F\n\"\"\"x\"\"\"\t-5\n"));
    // Fixed cells give their text; the corner is empty.
    QCOMPARE(RangeText(cells, QRect(1, 0, 3, 3), 1000),
             QStringLiteral("\tA\t\"B\tC\"\n\t1\t2\n\t 12\t$1F\n"));
    // A single column has no tab to tell its fields apart from semicolons.
    cells.setText(5, 2, QStringLiteral("a;b"));
    QCOMPARE(RangeText(cells, QRect(5, 2, 1, 1), 1000), QStringLiteral("\"a;b\"\n"));
    // The same cell needs no quotes once a tab stands in the row. The cell before it was never set
    // and reads 0.
    QCOMPARE(RangeText(cells, QRect(4, 2, 2, 1), 1000), QStringLiteral("0\ta;b\n"));
}

void TestTabularText::refusesTooLongText() {
    IntegerCells cells(0, 0);
    cells.resize(100, 100);
    // Each of the 10000 cells gives "0" and one tab or line break, so 20000 characters in all. The
    // limit itself is still allowed; one less gives no text.
    QCOMPARE(RangeText(cells, QRect(0, 0, 100, 100), 20000)->size(), 20000);
    QVERIFY(!RangeText(cells, QRect(0, 0, 100, 100), 19999));
}

void TestTabularText::writtenTextReadsBack_data() {
    QTest::addColumn<int>("width");
    // With one column no tab is written, so a semicolon or an empty cell is hardest to read back
    // here.
    QTest::newRow("one column") << 1;
    QTest::newRow("eight columns") << 8;
}

void TestTabularText::writtenTextReadsBack() {
    // Any texts, tabs, line breaks, quotes and semicolons among them, come back as
    // they were.
    QFETCH(int, width);
    const QString alphabet = QStringLiteral("ab1 \t\n\r\";$-ä");
    QRandomGenerator random(7);
    const QRect rect(1, 1, width, 8);
    TextCells cells(1, 1);
    cells.resize(9, 9);
    for (int round = 0; round < 200; ++round) {
        for (int row = rect.top(); row <= rect.bottom(); ++row) {
            for (int col = rect.left(); col <= rect.right(); ++col) {
                QString text;
                // Lengths run from 0 to 4, so empty cells occur too.
                const int length = random.bounded(5);
                for (int i = 0; i < length; ++i) text += alphabet[random.bounded(alphabet.size())];
                cells.setTextQuietly(col, row, text);
            }
        }
        // The result can be dereferenced unchecked: even 64 cells of four quotes, each doubled,
        // enclosed and followed by a separator, take 64 * 11 = 704 characters, far below the
        // limit.
        const QString written = *RangeText(cells, rect, 1 << 20);
        const TabularText read(written);
        QCOMPARE(read.rowCount(), rect.height());
        QCOMPARE(read.colCount(), width);
        // Every field beside the text of its cell, compared once all are read: a
        // check inside the callback would end only that call.
        QStringList fields, texts;
        // Fields count from 0 within the text, while the written range starts at column 1, row 1.
        read.forEachField([&](int row, int col, QStringView field) {
            fields << field.toString();
            texts << cells.text(col + 1, row + 1);
        });
        QCOMPARE(fields, texts);
    }
}

void TestTabularText::blocksRestoreEveryText() {
    // The integer grid's own block copies and the plain text ones bring back the
    // same texts, odd ones (blanks, leading zeros, hexadecimal, words) included.
    const QStringList texts{"0", "12", "-5", " 7", "007", "$1F", "abc", "", "2147483647"};
    QRandomGenerator random(11);
    IntegerCells cells(2, 2);
    cells.resize(12, 12);
    for (int row = 2; row < 12; ++row)
        for (int col = 2; col < 12; ++col)
            cells.setTextQuietly(col, row, texts[random.bounded(texts.size())]);
    // Row after row with 10 texts each, so the cell at column 3, row 4 is at index 2 * 10 + 1 =
    // 21.
    const QStringList before = CellTexts(cells, cells.valueArea());

    // Columns 3 to 8 and rows 4 to 8 leave value cells on all four sides, which shows a restore
    // that writes outside its block.
    const QRect rect(3, 4, 6, 5);
    const CellBlock fast = cells.saveBlock(rect);
    // The qualified name calls the base class's version on the same cells.
    const CellBlock plain = cells.GridCells::saveBlock(rect);
    // Overwrites the grid before restoring. Neither "9" nor "x" is among the random texts, so a
    // cell left unrestored inside the block, or touched outside it, cannot match by chance.
    const auto restores = [&](const std::function<void()>& restore) {
        cells.fill(QRect(2, 2, 10, 10), QStringLiteral("9"));
        cells.fill(rect, QStringLiteral("x"));
        restore();
        for (int row = 2; row < 12; ++row) {
            for (int col = 2; col < 12; ++col) {
                const QString expected = rect.contains(col, row) ? before[(row - 2) * 10 + col - 2]
                                                                 : QStringLiteral("9");
                if (cells.text(col, row) != expected) return false;
            }
        }
        return true;
    };
    // The integer grid must take back both kinds of block, and the base class must also read the
    // integer grid's own kind.
    QVERIFY(restores([&] { cells.restoreBlock(fast); }));
    QVERIFY(restores([&] { cells.restoreBlock(plain); }));
    QVERIFY(restores([&] { cells.GridCells::restoreBlock(fast); }));
}

void TestTabularText::pasteLandsOnTheValueCells_data() {
    // The value cells of a 5-node matrix grid: columns and rows 2 to 6.
    QTest::addColumn<QRect>("selected");
    QTest::addColumn<QSize>("block");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<bool>("fill");

    const int huge = std::numeric_limits<int>::max();
    QTest::newRow("block from the current cell")
        << QRect(3, 3, 1, 1) << QSize(2, 2) << QRect(3, 3, 2, 2) << false;
    // Columns 5 to 7 and rows 6 to 7 are asked for, but the last value cell is at 6, 6, so 2 by 1
    // remain.
    QTest::newRow("block clipped at the last column and row")
        << QRect(5, 6, 1, 1) << QSize(3, 2) << QRect(5, 6, 2, 1) << false;
    QTest::newRow("block larger than the grid")
        << QRect(2, 2, 1, 1) << QSize(100, 100) << QRect(2, 2, 5, 5) << false;
    // Adding this size to the start cell would exceed the range of int, so clipping must not
    // depend on that sum.
    QTest::newRow("block of the largest size at the last cell")
        << QRect(6, 6, 1, 1) << QSize(huge, huge) << QRect(6, 6, 1, 1) << false;
    // For a block of several cells, only the selection's first value cell counts; its size neither
    // limits nor repeats the block.
    QTest::newRow("block from a larger selection's first cell")
        << QRect(2, 2, 4, 4) << QSize(2, 1) << QRect(2, 2, 2, 1) << false;
    QTest::newRow("block beyond a smaller selection")
        << QRect(3, 3, 2, 2) << QSize(3, 3) << QRect(3, 3, 3, 3) << false;
    QTest::newRow("one value into the current cell")
        << QRect(4, 4, 1, 1) << QSize(1, 1) << QRect(4, 4, 1, 1) << false;
    // A single value is the one case where the selection sets the area, and fill is set. With one
    // selected cell, as in the row before, it stays false.
    QTest::newRow("one value fills the selection")
        << QRect(2, 2, 2, 2) << QSize(1, 1) << QRect(2, 2, 2, 2) << true;
    QTest::newRow("one value fills a row")
        << QRect(2, 5, 5, 1) << QSize(1, 1) << QRect(2, 5, 5, 1) << true;
    QTest::newRow("one value fills a column")
        << QRect(6, 2, 1, 5) << QSize(1, 1) << QRect(6, 2, 1, 5) << true;
    // Columns 0 to 3 are selected, but 0 and 1 are fixed, so only columns 2 and 3 are filled.
    QTest::newRow("one value fills only value cells")
        << QRect(0, 3, 4, 1) << QSize(1, 1) << QRect(2, 3, 2, 1) << true;
    QTest::newRow("block from the first value cell of the selection")
        << QRect(1, 1, 2, 2) << QSize(2, 2) << QRect(2, 2, 2, 2) << false;
    // QRect compares by its coordinates, so here and in the next two rows the area must equal a
    // default QRect, not just be empty.
    QTest::newRow("nothing to paste") << QRect(3, 3, 2, 2) << QSize(0, 0) << QRect() << false;
    QTest::newRow("no selection") << QRect() << QSize(2, 2) << QRect() << false;
    QTest::newRow("selection of fixed cells only")
        << QRect(0, 0, 2, 2) << QSize(1, 1) << QRect() << false;
}

void TestTabularText::pasteLandsOnTheValueCells() {
    QFETCH(QRect, selected);
    QFETCH(QSize, block);
    QFETCH(QRect, area);
    QFETCH(bool, fill);
    const PasteTarget target = PasteArea(selected, block, QRect(2, 2, 5, 5));
    QCOMPARE(target.area, area);
    QCOMPARE(target.fill, fill);
}

void TestTabularText::pastedFieldsGoIntoTheirCells_data() {
    // Pasted into the 3 x 3 value cells of a grid with one fixed column and row,
    // each holding "." before; the result row after row, split by "/" and "|".
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRect>("selected");
    QTest::addColumn<QString>("cells");

    QTest::newRow("block from the current cell") << "1\t2\n3\t4\n"
                                                 << QRect(2, 2, 1, 1) << ".|.|./.|1|2/.|3|4";
    // Only column 3 and rows 2 and 3 are left from the start cell, so of nine fields just 1 and 4
    // land.
    QTest::newRow("block clipped at the edges") << "1\t2\t3\n4\t5\t6\n7\t8\t9\n"
                                                << QRect(3, 2, 1, 1) << ".|.|./.|.|1/.|.|4";
    // The second row has no second field, so that cell keeps its "."; an empty field, as in the
    // next case, does overwrite.
    QTest::newRow("a short row leaves the cells after it")
        << "1\t2\n3\n"
        << QRect(1, 1, 1, 1) << "1|2|./3|.|./.|.|.";
    QTest::newRow("an empty field empties its cell") << "\t5\n"
                                                     << QRect(1, 1, 2, 2) << "|5|./.|.|./.|.|.";
    QTest::newRow("one value fills the selection") << "9\n"
                                                   << QRect(1, 2, 3, 2) << ".|.|./9|9|9/9|9|9";
    QTest::newRow("one value into one cell") << "9" << QRect(2, 2, 1, 1) << ".|.|./.|9|./.|.|.";
    QTest::newRow("a quoted line break stays in its cell")
        << "\"a\nb\"\tc" << QRect(1, 3, 1, 1) << ".|.|./.|.|./a\nb|c|.";
}

void TestTabularText::pastedFieldsGoIntoTheirCells() {
    QFETCH(QString, text);
    QFETCH(QRect, selected);
    QFETCH(QString, cells);
    TextCells grid(1, 1);
    grid.resize(4, 4);
    // The dots make a cell that the paste left alone differ from one it emptied.
    grid.fill(grid.valueArea(), QStringLiteral("."));
    const TabularText table(text);
    // The size takes columns first, then rows, and the same table supplies both the size and the
    // fields.
    PasteFields(grid, table,
                PasteArea(selected, QSize(table.colCount(), table.rowCount()), grid.valueArea()));
    QStringList rows;
    for (int row = 1; row < 4; ++row) {
        QStringList fields;
        for (int col = 1; col < 4; ++col) fields << grid.text(col, row);
        rows << fields.join(u'|');
    }
    QCOMPARE(rows.join(u'/'), cells);
}

// Needs no GUI application. The moc file is included below because the Q_OBJECT class is declared
// in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTabularText)
#include "tst_tabulartext.moc"
