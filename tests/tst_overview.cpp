/*
 * Checks how a matrix of integer cells is reduced to a grid of coloured blocks. The tests write
 * texts into an IntegerCells grid, have a MatrixOverview summarise it with rebuild, and compare
 * the resulting blocks, largest magnitude or pixels with expected values. Where cells change
 * afterwards, update is called with the changed rectangle after the text is written, and the
 * result must equal a fresh count or known numbers. The density colours are tested on a hand-made
 * block without a grid. The tests share no state but the colour constants and the layout helper.
 */
#include <QTest>
#include <algorithm>

#include "document/IntegerCells.h"
#include "document/MatrixOverview.h"

// The overview of the matrix as a function from cells to pixels: every weight and
// every text that is no number shows, whatever the number of cells per pixel.
class TestOverview : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs a slot ending in _data first and then calls the slot of the same name once per
    // row it added, so the two names must stay in step.
    void pixelsOfSmallMatrices_data();
    void pixelsOfSmallMatrices();
    void cornersOfTheLargestMatrixShow();
    void updateRecomputesOnlyItsBlocks();
    void aRegionHasTheBlocksOfTheWhole();
    void theLargestMagnitudeFollowsEdits_data();
    void theLargestMagnitudeFollowsEdits();
    void aScaleFromOutsideTheBlocks();
    void densityColours_data();
    void densityColours();
};

namespace {

// Colours are opaque 0xAARRGGBB values, so a pixel compares as one plain integer.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kInvalid = 0xFFFF8C00;
constexpr uint32_t kFullRed = 0xFFFF0000;
constexpr uint32_t kFullBlue = 0xFF0000FF;

// A grid of n value cells each way, with two fixed columns and rows as the matrix
// grid has them.
void layOut(IntegerCells& cells, int n) {
    // The grid size counts the two fixed columns and rows, the allocated storage only the n x n
    // values. Value cell (c, r) is therefore addressed as (c + 2, r + 2).
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
}

}  // namespace

using Texts = QList<std::pair<QPoint, QString>>;  // value cell (from 0) and its text

void TestOverview::pixelsOfSmallMatrices_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<int>("pixels");  // the overview's width and height
    // Expected pixels run row by row: with two blocks a row, value cell (1, 0) is entry 1 and (0,
    // 1) is entry 2. 100 pixels for 2 nodes still give four entries, because a block is never
    // smaller than a cell.
    QTest::addColumn<QList<uint32_t>>("image");

    const uint32_t w = kWhite;
    QTest::newRow("all zero") << 2 << Texts{} << 100 << QList<uint32_t>{w, w, w, w};
    QTest::newRow("a positive weight is red")
        << 2 << Texts{{{1, 0}, "7"}} << 100 << QList<uint32_t>{w, kFullRed, w, w};
    QTest::newRow("a negative weight is blue")
        << 2 << Texts{{{0, 1}, "-3"}} << 100 << QList<uint32_t>{w, w, kFullBlue, w};
    // 4 nodes in 2 pixels make blocks of 2 x 2 cells, so 5 and -9 share the first block and the
    // larger magnitude decides its colour.
    QTest::newRow("the sign of the strongest weight of a block counts")
        << 4 << Texts{{{0, 0}, "5"}, {{1, 1}, "-9"}} << 2 << QList<uint32_t>{kFullBlue, w, w, w};
    // The palest red still has 0xC8 in green and blue, which keeps a weight of 1 beside 1000000
    // apart from white.
    QTest::newRow("a small weight beside a large one still shows")
        << 2 << Texts{{{0, 0}, "1"}, {{1, 1}, "1000000"}} << 100
        << QList<uint32_t>{0xFFFFC8C8, w, w, kFullRed};
    // The invalid text hides the 9 in its own block, while $1F counts as a weight and is not
    // marked invalid.
    QTest::newRow("a text that is no number has its own colour, over any weight")
        << 4 << Texts{{{0, 0}, "abc"}, {{1, 0}, "9"}, {{3, 3}, "$1F"}} << 2
        << QList<uint32_t>{kInvalid, w, w, kFullRed};
    QTest::newRow("integer text that is not plain decimal is a weight")
        << 2 << Texts{{{0, 0}, " 12"}} << 100 << QList<uint32_t>{kFullRed, w, w, w};
    // The magnitude 2147483648 does not fit a signed 32-bit integer, so negating the weight as an
    // int would overflow. The other weight is smaller by one, and its colour rounds to full red.
    QTest::newRow("the most negative weight")
        << 2 << Texts{{{0, 0}, "-2147483648"}, {{1, 1}, "2147483647"}} << 100
        << QList<uint32_t>{kFullBlue, w, w, 0xFFFF0000};
}

void TestOverview::pixelsOfSmallMatrices() {
    QFETCH(int, nodes);
    QFETCH(Texts, texts);
    QFETCH(int, pixels);
    QFETCH(QList<uint32_t>, image);
    IntegerCells cells(2, 2);
    layOut(cells, nodes);
    for (const auto& [cell, text] : texts) cells.setText(cell.x() + 2, cell.y() + 2, text);
    MatrixOverview overview;
    overview.rebuild(cells, pixels, pixels);
    const std::vector<uint32_t> shown = overview.pixels();
    QCOMPARE(QList<uint32_t>(shown.begin(), shown.end()), image);
}

void TestOverview::cornersOfTheLargestMatrixShow() {
    // 9999 x 9999 cells in 500 x 500 pixels: 20 x 20 cells a block, and one weight
    // in each corner cell among 10^8 zeros.
    IntegerCells cells(2, 2);
    layOut(cells, 9999);
    for (const QPoint corner :
         {QPoint(2, 2), QPoint(10000, 2), QPoint(2, 10000), QPoint(10000, 10000)})
        cells.setText(corner.x(), corner.y(), QStringLiteral("1"));
    MatrixOverview overview;
    overview.rebuild(cells, 500, 500);
    // 9999 / 500 is just under 20 and is rounded up; 500 blocks of 20 cells then cover the matrix,
    // the last one being a cell short.
    QCOMPARE(overview.cellsPerBlock(), 20);
    QCOMPARE(overview.cols(), 500);
    QCOMPARE(overview.rows(), 500);
    const std::vector<uint32_t> image = overview.pixels();
    QCOMPARE(std::count(image.begin(), image.end(), kWhite), qsizetype(500 * 500 - 4));
    for (const auto& [col, row] :
         {std::pair(0, 0), std::pair(499, 0), std::pair(0, 499), std::pair(499, 499)}) {
        // The largest magnitude is 1 here, whose logarithm is 0; the colour must still be the full
        // one, not the palest.
        QCOMPARE(image[std::size_t(row) * 500 + std::size_t(col)], kFullRed);
        QCOMPARE(overview.block(col, row).nonZero, 1);
    }
}

void TestOverview::updateRecomputesOnlyItsBlocks() {
    IntegerCells cells(2, 2);
    layOut(cells, 100);
    cells.setText(50, 50, QStringLiteral("4"));
    MatrixOverview overview;
    overview.rebuild(cells, 10, 10);  // 10 x 10 cells a block
    cells.setText(50, 50, QStringLiteral("0"));
    cells.setText(3, 90, QStringLiteral("xyz"));
    cells.setText(95, 4, QStringLiteral("-8"));
    // The update reads the cells as they are now, so it has to follow the edits. Grid cell (50,
    // 50) is value cell (48, 48) and lies in block (4, 4).
    for (const QPoint cell : {QPoint(50, 50), QPoint(3, 90), QPoint(95, 4)})
        overview.update(cells, QRect(cell, QSize(1, 1)));
    MatrixOverview fresh;
    fresh.rebuild(cells, 10, 10);
    // Pixels also depend on the largest magnitude, which rises from 4 to 8, so a stale scale would
    // show here as well as a stale block.
    QCOMPARE(overview.pixels(), fresh.pixels());
    QCOMPARE(overview.largestMagnitude(), 8u);
    QVERIFY(overview.block(0, 8).invalid);
    QCOMPARE(overview.block(9, 0).strongest, -8);
    QCOMPARE(overview.block(4, 4).nonZero, 0);
}

void TestOverview::aRegionHasTheBlocksOfTheWhole() {
    IntegerCells cells(2, 2);
    layOut(cells, 100);
    // Value cell (39, 49), written as (41, 51), is the last one inside the region below; (5, 5)
    // lies outside it.
    for (const QPoint cell : {QPoint(15, 25), QPoint(41, 51), QPoint(30, 40), QPoint(5, 5)})
        cells.setText(cell.x(), cell.y(), QStringLiteral("-6"));
    cells.setText(33, 33, QStringLiteral("zz"));
    MatrixOverview whole;
    whole.rebuild(cells, 10, 10);  // 10 x 10 cells a block
    // Value cells 10 to 39 across and 20 to 49 down.
    MatrixOverview part;
    // The region is given in grid coordinates, fixed columns and rows included, and the last
    // argument is the cells per block, not a pixel count.
    part.rebuild(cells, QRect(12, 22, 30, 30), 10);
    QCOMPARE(part.region(), QRect(12, 22, 30, 30));
    QCOMPARE(part.cols(), 3);
    QCOMPARE(part.rows(), 3);
    const auto sameBlocks = [&] {
        for (int by = 0; by < 3; ++by) {
            for (int bx = 0; bx < 3; ++bx) {
                const MatrixOverview::Block& a = part.block(bx, by);
                // The region starts at value cell (10, 20), which is one block across and two down
                // in the whole.
                const MatrixOverview::Block& b = whole.block(bx + 1, by + 2);
                if (a.strongest != b.strongest || a.nonZero != b.nonZero || a.invalid != b.invalid)
                    return false;
            }
        }
        return true;
    };
    QVERIFY(sameBlocks());
    QCOMPARE(part.block(0, 0).strongest, -6);
    QVERIFY(part.block(2, 1).invalid);

    // Edits inside and outside the region.
    cells.setText(20, 30, QStringLiteral("9"));
    // This cell is outside the part: updating the part with it must leave its blocks and its
    // largest magnitude of 9 alone.
    cells.setText(90, 90, QStringLiteral("500"));
    for (MatrixOverview* overview : {&whole, &part})
        for (const QPoint cell : {QPoint(20, 30), QPoint(90, 90)})
            overview->update(cells, QRect(cell, QSize(1, 1)));
    QVERIFY(sameBlocks());
    QCOMPARE(part.block(0, 0).strongest, 9);
    QCOMPARE(part.largestMagnitude(), 9u);
    QCOMPARE(whole.largestMagnitude(), 500u);
}

using Edits = QList<std::pair<QPoint, QString>>;

void TestOverview::theLargestMagnitudeFollowsEdits_data() {
    // Positions in these edits are grid cells, fixed ones included, unlike the value cells counted
    // from 0 in the pixel rows.
    QTest::addColumn<Edits>("edits");
    QTest::addColumn<uint>("largest");
    QTest::newRow("a stronger weight") << Edits{{{60, 60}, "-70"}} << 70u;
    QTest::newRow("the strongest weight goes") << Edits{{{10, 10}, "0"}} << 5u;
    QTest::newRow("the strongest weight weakens") << Edits{{{10, 10}, "2"}} << 5u;
    QTest::newRow("the strongest weight becomes a text") << Edits{{{10, 10}, "x"}} << 5u;
    QTest::newRow("a weaker weight goes") << Edits{{{80, 80}, "0"}} << 50u;
    QTest::newRow("every weight goes") << Edits{{{10, 10}, "0"}, {{80, 80}, "0"}} << 0u;
}

void TestOverview::theLargestMagnitudeFollowsEdits() {
    QFETCH(Edits, edits);
    QFETCH(uint, largest);
    IntegerCells cells(2, 2);
    layOut(cells, 100);
    cells.setText(10, 10, QStringLiteral("-50"));
    cells.setText(80, 80, QStringLiteral("5"));
    MatrixOverview overview;
    // Blocks are 5 x 5 cells, so -50 and 5 lie in different blocks. When the -50 goes, the new
    // maximum of 5 has to come from a block the edit did not touch.
    overview.rebuild(cells, 20, 20);
    for (const auto& [cell, text] : edits) {
        cells.setText(cell.x(), cell.y(), text);
        overview.update(cells, QRect(cell, QSize(1, 1)));
    }
    QCOMPARE(overview.largestMagnitude(), uint32_t(largest));
}

void TestOverview::aScaleFromOutsideTheBlocks() {
    // The blocks of a part are coloured on the scale of the whole matrix.
    IntegerCells cells(2, 2);
    layOut(cells, 2);
    cells.setText(2, 2, QStringLiteral("10"));
    cells.setText(3, 3, QStringLiteral("-1"));
    MatrixOverview overview;
    overview.rebuild(cells, 100, 100);
    // On a logarithmic scale up to 100, a weight of 10 is halfway: 200 * (1 - 1/2) = 100, or 0x64.
    // The -1 gets the palest blue, 0xC8. On the blocks' own maximum the 10 would be full red.
    QCOMPARE(overview.pixels(100), (std::vector<uint32_t>{0xFFFF6464, kWhite, kWhite, 0xFFC8C8FF}));
}

void TestOverview::densityColours_data() {
    QTest::addColumn<int>("nonZero");
    QTest::addColumn<qint64>("cells");
    QTest::addColumn<bool>("invalid");
    QTest::addColumn<uint32_t>("colour");

    QTest::newRow("no weight") << 0 << qint64(100) << false << kWhite;
    QTest::newRow("a lone weight among many cells stays visible")
        << 1 << qint64(10000) << false << 0xFFC8E6C8u;
    // log 50 / log 100 is about 0.85, which takes red and blue from 200 down to 30 (0x1E) and
    // green from 230 towards 120, to 137 (0x89).
    QTest::newRow("half the cells, on the logarithmic scale")
        << 50 << qint64(100) << false << 0xFF1E891Eu;
    QTest::newRow("every cell") << 100 << qint64(100) << false << 0xFF007800u;
    // With one cell both logarithms are 0, so their quotient is undefined; a full block must still
    // get the darkest green.
    QTest::newRow("a single cell") << 1 << qint64(1) << false << 0xFF007800u;
    QTest::newRow("a text that is no number") << 3 << qint64(100) << true << kInvalid;
}

void TestOverview::densityColours() {
    QFETCH(int, nonZero);
    QFETCH(qint64, cells);
    QFETCH(bool, invalid);
    QFETCH(uint32_t, colour);
    MatrixOverview::Block block;
    // The weight only keeps the block consistent with its count; the expected colours follow from
    // the count, the number of cells and the invalid flag.
    block.strongest = nonZero > 0 ? 7 : 0;
    block.nonZero = nonZero;
    block.invalid = invalid;
    QCOMPARE(MatrixOverview::densityColor(block, cells), colour);
}

// No application object is created, so these tests must not come to rely on an event loop.
QTEST_APPLESS_MAIN(TestOverview)
#include "tst_overview.moc"
