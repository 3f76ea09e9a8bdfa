/*
 * Fills a grid of 1200 by 1200 value cells with numbers that follow from the cell's index, runs
 * one command under a given worker limit and recomputes what each cell must hold. Because no two
 * cells start with the same number, a part that is shifted, skipped or written twice in the wrong
 * place shows up. The range text is compared with a text built cell by cell, and the last test
 * goes through the global Matrix and a grid bound to it.
 */
#include <QTest>
#include <algorithm>
#include <vector>

#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/TabularText.h"
#include "document/WorkerPool.h"

// The whole-grid commands split over the worker pool touch exactly the cells a
// plain loop touches: fill, saving and restoring a block, and the copies between
// document and grid, at a size that is split into several parts.
class TestParallelCells : public QObject {
    Q_OBJECT
private slots:
    void fillAndBlocks_data();
    void fillAndBlocks();
    void fillBeyondTheCaches_data();
    void fillBeyondTheCaches();
    void rangeText_data();
    void rangeText();
    void documentAndGrid_data();
    void documentAndGrid();
};

namespace {

// More than the 4 MB from which the cells are split.
constexpr int kN = 1200;

// Keeps the low 32 bits of the product. The factor is odd, so two indexes below 2^32 never give
// the same number, and a cell copied from the wrong place is noticed.
int32_t pattern(std::size_t i) {
    return int32_t(i * 2654435761u);
}

void fillPattern(int32_t* cells, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) cells[i] = pattern(i);
}

}  // namespace

void TestParallelCells::fillAndBlocks_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<QRect>("area");  // value cells, grid coordinates
    for (const int workers : {1, 2, 4, 15}) {
        const QByteArray w = QByteArray::number(workers) + " workers, ";
        // QRect takes column, row, width and height. Value cells start at 2 because two columns
        // and two rows are fixed, so the last value cell is at 1201 in both directions.
        QTest::newRow(w + "every cell") << workers << QRect(2, 2, kN, kN);
        QTest::newRow(w + "whole rows in the middle") << workers << QRect(2, 300, kN, 700);
        QTest::newRow(w + "a band of columns") << workers << QRect(5, 2, 1000, kN);
        QTest::newRow(w + "one column") << workers << QRect(kN + 1, 2, 1, kN);
    }
}

void TestParallelCells::fillAndBlocks() {
    QFETCH(int, workers);
    QFETCH(QRect, area);
    WorkerPool::ScopedLimits limits(workers, 0);
    IntegerCells cells(2, 2);
    cells.resizeWith(kN + 2, kN + 2, IntegerCells::allocate(kN, kN));
    // 1200 * 1200 = 1,440,000 cells of 4 bytes, or 5.76 million bytes, which is above the 4 MB
    // limit for splitting.
    const std::size_t count = cells.valueCount();
    fillPattern(cells.values(), count);
    // An odd text inside the area, and one outside it where there is room.
    const QPoint inside = area.topLeft();
    const QPoint outside(1 + kN, 1 + kN);
    // False for "every cell" and "one column", whose areas contain the last cell; then there is no
    // second odd text to check.
    const bool hasOutside = !area.contains(outside);
    // The texts are set after fillPattern, which writes the values directly and would overwrite
    // their numbers. The value of " 5" is 5, but its text keeps the blank.
    cells.setText(inside.x(), inside.y(), QStringLiteral(" 5"));
    if (hasOutside) cells.setText(outside.x(), outside.y(), QStringLiteral("abc"));
    // The number a cell holds before the fill. Without an odd text it is the pattern at the
    // row-by-row index: column 5, row 300 gives 298 * 1200 + 3 = 357603. "abc" is no number and
    // counts as 0.
    const auto before = [&](const QPoint& cell) {
        if (cell == inside) return 5;
        if (hasOutside && cell == outside) return 0;
        return pattern(std::size_t(cell.y() - 2) * kN + std::size_t(cell.x() - 2));
    };

    // The saved values lie row by row at the width of the area, not of the grid, hence the
    // different index below.
    const CellBlock saved = cells.saveBlock(area);
    for (int row = area.top(); row <= area.bottom(); ++row)
        for (int col = area.left(); col <= area.right(); ++col)
            if (saved.values[std::size_t(row - area.top()) * std::size_t(area.width()) +
                             std::size_t(col - area.left())] != before(QPoint(col, row)))
                QFAIL(qPrintable(QStringLiteral("saved cell %1, %2").arg(col).arg(row)));

    cells.fill(area, QStringLiteral("-7"));
    for (std::size_t i = 0; i < count; ++i) {
        // Turns the index back into grid coordinates: 1201 gives column 1201 % 1200 + 2 = 3 and
        // row 1201 / 1200 + 2 = 3.
        const QPoint cell(int(i % kN) + 2, int(i / kN) + 2);
        if (cells.values()[i] != (area.contains(cell) ? -7 : before(cell)))
            QFAIL(qPrintable(QStringLiteral("filled cell %1, %2").arg(cell.x()).arg(cell.y())));
    }
    QCOMPARE(cells.text(inside.x(), inside.y()), QStringLiteral("-7"));

    cells.restoreBlock(saved);
    for (std::size_t i = 0; i < count; ++i) {
        const QPoint cell(int(i % kN) + 2, int(i / kN) + 2);
        if (cells.values()[i] != before(cell))
            QFAIL(qPrintable(QStringLiteral("restored cell %1, %2").arg(cell.x()).arg(cell.y())));
    }
    // The number 5 alone would not bring back the blank, so the block has to carry odd texts as
    // well as values.
    QCOMPARE(cells.text(inside.x(), inside.y()), QStringLiteral(" 5"));
    if (hasOutside) QCOMPARE(cells.text(outside.x(), outside.y()), QStringLiteral("abc"));
}

void TestParallelCells::fillBeyondTheCaches_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<int>("value");
    QTest::newRow("1 worker, 0") << 1 << 0;
    QTest::newRow("1 worker, -7") << 1 << -7;
    QTest::newRow("4 workers, 123456789") << 4 << 123456789;
    QTest::newRow("15 workers, -1") << 15 << -1;
}

// More than 32 MB, from a start that is no multiple of 16 bytes, to an odd end.
void TestParallelCells::fillBeyondTheCaches() {
    QFETCH(int, workers);
    QFETCH(int, value);
    WorkerPool::ScopedLimits limits(workers, 0);
    // 40 MB hold 10,485,760 cells; the 3 more give the odd end.
    constexpr std::size_t kCount = (std::size_t(40) << 20) / sizeof(int32_t) + 3;
    // One extra cell at each end keeps its 5 if the fill stays within its bounds. None of the
    // values filled in is 5, so a missed cell lowers the count below.
    std::vector<int32_t> cells(kCount + 2, 5);
    WorkerPool::FillCells(cells.data() + 1, kCount, value);
    QCOMPARE(cells.front(), 5);
    QCOMPARE(cells.back(), 5);
    QCOMPARE(std::size_t(std::count(cells.begin() + 1, cells.end() - 1, value)), kCount);
}

void TestParallelCells::rangeText_data() {
    QTest::addColumn<int>("workers");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QString>("oddText");  // typed into the area's first cell
    QTest::newRow("1 worker, every cell") << 1 << QRect(2, 2, kN, kN) << QString();
    QTest::newRow("15 workers, every cell") << 15 << QRect(2, 2, kN, kN) << QString();
    QTest::newRow("4 workers, a block") << 4 << QRect(7, 100, 333, 777) << QString();
    QTest::newRow("4 workers, one column") << 4 << QRect(9, 2, 1, kN) << QString();
    QTest::newRow("4 workers, a block with a quoted text")
        << 4 << QRect(7, 100, 333, 777) << QStringLiteral("a\tb");
    QTest::newRow("4 workers, names and numbers along")
        << 4 << QRect(0, 0, 50, kN + 2) << QString();
}

// The text cell by cell, as GridCells::text gives the cells, to the last byte;
// and refused at one character less.
void TestParallelCells::rangeText() {
    QFETCH(int, workers);
    QFETCH(QRect, area);
    QFETCH(QString, oddText);
    WorkerPool::ScopedLimits limits(workers, 0);
    IntegerCells cells(2, 2);
    cells.resizeWith(kN + 2, kN + 2, IntegerCells::allocate(kN, kN));
    fillPattern(cells.values(), cells.valueCount());
    // Names go along the top row and the left column; at 0 both calls write the same corner cell.
    for (int k = 0; k < kN + 2; ++k) {
        cells.setTextQuietly(k, 0, QStringLiteral("N%1").arg(k));
        cells.setTextQuietly(0, k, QStringLiteral("N%1").arg(k));
    }
    if (!oddText.isEmpty()) cells.setText(area.left(), area.top(), oddText);

    QString expected;
    for (int row = area.top(); row <= area.bottom(); ++row) {
        for (int col = area.left(); col <= area.right(); ++col) {
            const QString text = cells.text(col, row);
            // A text with a tab is put in quotes, or it would read as two cells. Each row ends in
            // LF, the last one included.
            expected += text.contains(u'\t') ? u'"' + text + u'"' : text;
            expected += col == area.right() ? u'\n' : u'\t';
        }
    }
    // The third argument is the greatest length allowed: the exact length still gives the text,
    // one less gives nothing rather than a shortened text.
    QCOMPARE(RangeText(cells, area, expected.size()), std::optional<QString>(expected));
    QCOMPARE(RangeText(cells, area, expected.size() - 1), std::optional<QString>());
}

void TestParallelCells::documentAndGrid_data() {
    QTest::addColumn<int>("workers");
    QTest::newRow("1 worker") << 1;
    QTest::newRow("2 workers") << 2;
    QTest::newRow("15 workers") << 15;
}

void TestParallelCells::documentAndGrid() {
    QFETCH(int, workers);
    WorkerPool::ScopedLimits limits(workers, 0);
    IntegerCells grid(2, 2);
    // The procedures below take no grid as an argument; the binding connects them with this one
    // and has to live until the last of them has run.
    GridBinding binding(grid, nullptr);
    MatrixInitialisieren(kN);
    fillPattern(Matrix.data(), Matrix.cellCount());
    MatrixAnzeigen();
    for (std::size_t i = 0; i < Matrix.cellCount(); ++i)
        if (grid.values()[i] != pattern(i)) QFAIL(qPrintable(QString::number(i)));

    grid.fill(grid.valueArea(), QStringLiteral("3"));
    MatrixUebernehmen();
    for (std::size_t i = 0; i < Matrix.cellCount(); ++i)
        if (Matrix.data()[i] != 3) QFAIL(qPrintable(QString::number(i)));

    // MatrixUebernehmen copies from the grid, which held 3 everywhere. Zeros in Matrix afterwards
    // show that MatrixNullen cleared the grid too; otherwise the 3s would come back.
    MatrixNullen();
    MatrixUebernehmen();
    for (std::size_t i = 0; i < Matrix.cellCount(); ++i)
        if (Matrix.data()[i] != 0) QFAIL(qPrintable(QString::number(i)));
}

QTEST_GUILESS_MAIN(TestParallelCells)
#include "tst_parallelcells.moc"
