#include <QTest>

#include "document/IntegerCells.h"
#include "document/MatrixStatistics.h"
#include "document/SlicedCounts.h"

// The counts of the graph's status line, from scratch and kept up to date per
// changed area.
class TestMatrixStatistics : public QObject {
    Q_OBJECT
private slots:
    void countsOfSmallMatrices_data();
    void countsOfSmallMatrices();
    void updatesAgreeWithCountingAfresh_data();
    void updatesAgreeWithCountingAfresh();
    void countedInSlices_data();
    void countedInSlices();
    void smallChangesCountedAtOnce();
    void countsText_data();
    void countsText();
};

namespace {

void layOut(IntegerCells& cells, int n) {
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
}

// The counts as the status line shows them, for comparing.
QString summary(const MatrixStatistics& statistics) {
    return CountsText(statistics.counts());
}

}  // namespace

using Texts = QList<std::pair<QPoint, QString>>;  // value cell (column, row from 0), text

void TestMatrixStatistics::countsOfSmallMatrices_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<QString>("text");

    QTest::newRow("all zero") << 5 << Texts{} << "5 Knoten · keine Kanten · symmetrisch";
    QTest::newRow("one node, one loop")
        << 1 << Texts{{{0, 0}, "3"}}
        << "1 Knoten · 1 Kante, ungerichtet · 1 Schleife · symmetrisch · Gewicht 3";
    QTest::newRow("one way only is not symmetric")
        << 3 << Texts{{{2, 0}, "4"}}
        << "3 Knoten · 1 Kante · 0 Schleifen · nicht symmetrisch · "
           "Gewicht 4";
    QTest::newRow("both ways with the same weight")
        << 3 << Texts{{{2, 0}, "4"}, {{0, 2}, "4"}}
        << "3 Knoten · 1 Kante, ungerichtet · 0 Schleifen · symmetrisch · alle Gewichte 4";
    QTest::newRow("both ways with different weights")
        << 3 << Texts{{{2, 0}, "4"}, {{0, 2}, "-4"}}
        << "3 Knoten · 2 Kanten · 0 Schleifen · nicht symmetrisch · Gewichte −4 bis 4";
    QTest::newRow("loops, negative weights, the smallest and largest")
        << 4 << Texts{{{0, 0}, "-5"}, {{3, 3}, "17"}, {{1, 2}, "2"}, {{2, 1}, "2"}}
        << "4 Knoten · 3 Kanten, ungerichtet · 2 Schleifen · symmetrisch · Gewichte −5 bis 17";
    QTest::newRow("zeros take no part in the smallest weight")
        << 3 << Texts{{{0, 1}, "7"}, {{1, 0}, "9"}}
        << "3 Knoten · 2 Kanten · 0 Schleifen · nicht symmetrisch · Gewichte 7 bis 9";
    QTest::newRow("a text that is no number weighs 0")
        << 3 << Texts{{{0, 1}, "abc"}, {{1, 0}, "5"}}
        << "3 Knoten · 1 Kante · 0 Schleifen · nicht symmetrisch · Gewicht 5";
    QTest::newRow("integer text that is not plain decimal counts")
        << 2 << Texts{{{0, 1}, " 12"}, {{1, 0}, "012"}}
        << "2 Knoten · 1 Kante, ungerichtet · 0 Schleifen · symmetrisch · alle Gewichte 12";
    QTest::newRow("the extremes of 32 bits")
        << 2 << Texts{{{0, 0}, "-2147483648"}, {{1, 1}, "2147483647"}}
        << "2 Knoten · 2 Kanten, ungerichtet · 2 Schleifen · symmetrisch · "
           "Gewichte −2.147.483.648 bis 2.147.483.647";
    // Cells in other tiles than their mirror images, and in the last, partial tile.
    QTest::newRow("pairs across tiles")
        << 130 << Texts{{{129, 0}, "1"}, {{0, 129}, "1"},  {{70, 65}, "2"},
                        {{65, 70}, "3"}, {{100, 1}, "-1"}, {{129, 129}, "8"}}
        << "130 Knoten · 6 Kanten · 1 Schleife · nicht symmetrisch · Gewichte −1 bis 8";
}

void TestMatrixStatistics::countsOfSmallMatrices() {
    QFETCH(int, nodes);
    QFETCH(Texts, texts);
    QFETCH(QString, text);
    IntegerCells cells(2, 2);
    layOut(cells, nodes);
    for (const auto& [cell, cellText] : texts) cells.setText(cell.x() + 2, cell.y() + 2, cellText);
    MatrixStatistics statistics;
    statistics.rebuild(cells);
    QCOMPARE(summary(statistics), text);

    // The same cells written one by one into zeros, each edit counted on its own.
    IntegerCells edited(2, 2);
    layOut(edited, nodes);
    MatrixStatistics updated;
    updated.rebuild(edited);
    for (const auto& [cell, cellText] : texts) {
        edited.setText(cell.x() + 2, cell.y() + 2, cellText);
        updated.update(edited, QRect(cell + QPoint(2, 2), QSize(1, 1)));
    }
    QCOMPARE(summary(updated), text);
}

// An edit: a rectangle of value cells (from 0) filled with one text.
using Edits = QList<std::pair<QRect, QString>>;

void TestMatrixStatistics::updatesAgreeWithCountingAfresh_data() {
    QTest::addColumn<Edits>("edits");
    QTest::newRow("one cell, then its mirror image in another tile")
        << Edits{{{3, 100, 1, 1}, "5"}, {{100, 3, 1, 1}, "5"}};
    QTest::newRow("a cell made symmetric again by clearing it")
        << Edits{{{3, 100, 1, 1}, "5"}, {{3, 100, 1, 1}, "0"}};
    QTest::newRow("a block across the diagonal and tile borders")
        << Edits{{{50, 40, 40, 60}, "7"}, {{60, 60, 5, 5}, "-2"}};
    QTest::newRow("a block far from the diagonal, then its mirror image")
        << Edits{{{120, 0, 30, 20}, "1"}, {{0, 120, 20, 30}, "1"}};
    QTest::newRow("the strongest weight goes again")
        << Edits{{{10, 10, 1, 1}, "-900"}, {{20, 20, 1, 1}, "30"}, {{10, 10, 1, 1}, "0"}};
    QTest::newRow("texts that are no number replace weights")
        << Edits{{{0, 0, 150, 150}, "4"}, {{10, 140, 3, 3}, "x"}};
    QTest::newRow("everything") << Edits{{{0, 0, 150, 150}, "-1"}};
}

void TestMatrixStatistics::updatesAgreeWithCountingAfresh() {
    QFETCH(Edits, edits);
    IntegerCells cells(2, 2);
    layOut(cells, 150);  // three tiles a side, the last a partial one
    MatrixStatistics updated;
    updated.rebuild(cells);
    for (const auto& [rect, text] : edits) {
        const QRect area = rect.translated(2, 2);
        cells.fill(area, text);
        updated.update(cells, area);
        MatrixStatistics fresh;
        fresh.rebuild(cells);
        QCOMPARE(summary(updated), summary(fresh));
        QCOMPARE(updated.counts().asymmetricPairs, fresh.counts().asymmetricPairs);
        QCOMPARE(updated.largestMagnitude(), fresh.largestMagnitude());
    }
}

void TestMatrixStatistics::countedInSlices_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("slicesBefore");
    QTest::addColumn<Edits>("edits");
    // 150 nodes: three tile rows, one a slice; the first is counted at once.
    QTest::newRow("no edit") << 150 << 0 << Edits{};
    QTest::newRow("a cell of a tile row counted") << 150 << 0 << Edits{{{3, 10, 1, 1}, "5"}};
    QTest::newRow("a cell of a tile row not counted yet")
        << 150 << 0 << Edits{{{3, 140, 1, 1}, "5"}};
    // Its pair belongs to the tile of the first tile row across the diagonal.
    QTest::newRow("a cell whose pair's tile was counted")
        << 150 << 1 << Edits{{{3, 100, 1, 1}, "5"}};
    QTest::newRow("a block across the diagonal, then everything")
        << 150 << 1 << Edits{{{50, 40, 40, 60}, "7"}, {{0, 0, 150, 150}, "-1"}};
    // 1100 nodes: 18 tiles a row, in two parts a slice each; its pair's tile lies in
    // the second part of the first row.
    QTest::newRow("a cell whose pair's tile was counted, in another part of its row")
        << 1100 << 2 << Edits{{{3, 1050, 1, 1}, "5"}};
}

void TestMatrixStatistics::countedInSlices() {
    // Whatever is edited between the slices, the counts are those of the grid as it
    // is when the counting ends, and counted() tells of them.
    QFETCH(int, nodes);
    QFETCH(int, slicesBefore);
    QFETCH(Edits, edits);
    IntegerCells cells(2, 2);
    layOut(cells, nodes);
    int told = 0;
    SlicedCounts counts(cells, [&] { ++told; }, {0, 0});
    QVERIFY(counts.reading());
    for (int k = 0; k < slicesBefore; ++k) counts.runSlice();
    QVERIFY(counts.reading());
    for (const auto& [rect, text] : edits) {
        const QRect area = rect.translated(2, 2);
        cells.fill(area, text);
        cells.notifyValuesChanged(area);
    }
    while (counts.reading()) counts.runSlice();
    QCOMPARE(told, 1);
    MatrixStatistics fresh;
    fresh.rebuild(cells);
    QCOMPARE(summary(counts.statistics()), summary(fresh));
    QCOMPARE(counts.statistics().counts().asymmetricPairs, fresh.counts().asymmetricPairs);
    QCOMPARE(counts.statistics().largestMagnitude(), fresh.largestMagnitude());
}

void TestMatrixStatistics::smallChangesCountedAtOnce() {
    // With the slices of the window, a small grid is counted before the counting
    // returns, and so is an edit of a cell: the status line has it at once.
    IntegerCells cells(2, 2);
    layOut(cells, 150);
    int told = 0;
    SlicedCounts counts(cells, [&] { ++told; });
    QVERIFY(!counts.reading());
    cells.setText(10, 20, QStringLiteral("9"));
    QVERIFY(!counts.reading());
    QCOMPARE(told, 2);
    MatrixStatistics fresh;
    fresh.rebuild(cells);
    QCOMPARE(summary(counts.statistics()), summary(fresh));
}

void TestMatrixStatistics::countsText_data() {
    QTest::addColumn<qlonglong>("edges");
    QTest::addColumn<qlonglong>("asymmetric");
    QTest::addColumn<QString>("text");
    QTest::newRow("numbers are grouped in thousands")
        << qlonglong(99980001) << qlonglong(12345)
        << "9.999 Knoten · 99.980.001 Kanten · 9.999 Schleifen · nicht symmetrisch · "
           "Gewichte −3 bis 1.000";
    // Each pair of mirror images is one undirected edge; every loop is one.
    QTest::newRow("a symmetric matrix counts pairs")
        << qlonglong(99980001) << qlonglong(0)
        << "9.999 Knoten · 49.995.000 Kanten, ungerichtet · 9.999 Schleifen · symmetrisch · "
           "Gewichte −3 bis 1.000";
    QTest::newRow("one pair besides the loops")
        << qlonglong(10001) << qlonglong(0)
        << "9.999 Knoten · 10.000 Kanten, ungerichtet · 9.999 Schleifen · symmetrisch · "
           "Gewichte −3 bis 1.000";
    QTest::newRow("one weight more one way")
        << qlonglong(10002) << qlonglong(1)
        << "9.999 Knoten · 10.002 Kanten · 9.999 Schleifen · nicht symmetrisch · "
           "Gewichte −3 bis 1.000";
}

void TestMatrixStatistics::countsText() {
    QFETCH(qlonglong, edges);
    QFETCH(qlonglong, asymmetric);
    QFETCH(QString, text);
    MatrixStatistics::Counts counts;
    counts.nodes = 9999;
    counts.edges = edges;
    counts.loops = 9999;
    counts.asymmetricPairs = asymmetric;
    counts.smallest = -3;
    counts.largest = 1000;
    QCOMPARE(CountsText(counts), text);
}

QTEST_GUILESS_MAIN(TestMatrixStatistics)
#include "tst_matrixstatistics.moc"
