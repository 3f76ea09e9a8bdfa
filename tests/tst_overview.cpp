#include <QTest>
#include <algorithm>

#include "document/IntegerCells.h"
#include "document/MatrixOverview.h"

// The overview of the matrix as a function from cells to pixels: every weight and
// every text that is no number shows, whatever the number of cells per pixel.
class TestOverview : public QObject {
    Q_OBJECT
private slots:
    void pixelsOfSmallMatrices_data();
    void pixelsOfSmallMatrices();
    void cornersOfTheLargestMatrixShow();
    void updateRecomputesOnlyItsBlocks();
};

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kInvalid = 0xFFFF8C00;
constexpr uint32_t kFullRed = 0xFFFF0000;
constexpr uint32_t kFullBlue = 0xFF0000FF;

// A grid of n value cells each way, with two fixed columns and rows as the matrix
// grid has them.
void layOut(IntegerCells& cells, int n) {
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
}

}  // namespace

using Texts = QList<std::pair<QPoint, QString>>;  // value cell (from 0) and its text

void TestOverview::pixelsOfSmallMatrices_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Texts>("texts");
    QTest::addColumn<int>("pixels");  // the overview's width and height
    QTest::addColumn<QList<uint32_t>>("image");

    const uint32_t w = kWhite;
    QTest::newRow("all zero") << 2 << Texts{} << 100 << QList<uint32_t>{w, w, w, w};
    QTest::newRow("a positive weight is red")
        << 2 << Texts{{{1, 0}, "7"}} << 100 << QList<uint32_t>{w, kFullRed, w, w};
    QTest::newRow("a negative weight is blue")
        << 2 << Texts{{{0, 1}, "-3"}} << 100 << QList<uint32_t>{w, w, kFullBlue, w};
    QTest::newRow("the sign of the strongest weight of a block counts")
        << 4 << Texts{{{0, 0}, "5"}, {{1, 1}, "-9"}} << 2 << QList<uint32_t>{kFullBlue, w, w, w};
    QTest::newRow("a small weight beside a large one still shows")
        << 2 << Texts{{{0, 0}, "1"}, {{1, 1}, "1000000"}} << 100
        << QList<uint32_t>{0xFFFFC8C8, w, w, kFullRed};
    QTest::newRow("a text that is no number has its own colour, over any weight")
        << 4 << Texts{{{0, 0}, "abc"}, {{1, 0}, "9"}, {{3, 3}, "$1F"}} << 2
        << QList<uint32_t>{kInvalid, w, w, kFullRed};
    QTest::newRow("integer text that is not plain decimal is a weight")
        << 2 << Texts{{{0, 0}, " 12"}} << 100 << QList<uint32_t>{kFullRed, w, w, w};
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
    QCOMPARE(overview.cellsPerBlock(), 20);
    QCOMPARE(overview.cols(), 500);
    QCOMPARE(overview.rows(), 500);
    const std::vector<uint32_t> image = overview.pixels();
    QCOMPARE(std::count(image.begin(), image.end(), kWhite), qsizetype(500 * 500 - 4));
    for (const auto& [col, row] :
         {std::pair(0, 0), std::pair(499, 0), std::pair(0, 499), std::pair(499, 499)}) {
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
    for (const QPoint cell : {QPoint(50, 50), QPoint(3, 90), QPoint(95, 4)})
        overview.update(cells, QRect(cell, QSize(1, 1)));
    MatrixOverview fresh;
    fresh.rebuild(cells, 10, 10);
    QCOMPARE(overview.pixels(), fresh.pixels());
    QCOMPARE(overview.largestMagnitude(), 8u);
    QVERIFY(overview.block(0, 8).invalid);
    QCOMPARE(overview.block(9, 0).strongest, -8);
    QCOMPARE(overview.block(4, 4).nonZero, 0);
}

QTEST_APPLESS_MAIN(TestOverview)
#include "tst_overview.moc"
