#include <QTest>

#include "toolkit/WindowPlacement.h"

// Where the graph window opens beside the main window: a gap away where the screen
// has room, else where it covers the least of the grid.
class TestWindowPlacement : public QObject {
    Q_OBJECT
private slots:
    void placeBeside_data();
    void placeBeside();
};

void TestWindowPlacement::placeBeside_data() {
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<QRect>("main");
    QTest::addColumn<QRect>("grid");  // inside main
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("place");

    const QRect wide(0, 0, 1920, 1080);
    const QSize graph(650, 710);
    QTest::newRow("room on the right")
        << wide << QRect(100, 50, 802, 628) << QRect(110, 90, 585, 585) << graph << QPoint(910, 50);
    QTest::newRow("on the right, kept on the screen below")
        << wide << QRect(100, 500, 802, 628) << QRect(110, 540, 585, 585) << graph
        << QPoint(910, 370);
    QTest::newRow("room on the left only") << wide << QRect(1100, 50, 802, 628)
                                           << QRect(1110, 90, 585, 585) << graph << QPoint(442, 50);
    QTest::newRow("room below only") << QRect(0, 0, 1000, 1500) << QRect(100, 20, 802, 628)
                                     << QRect(110, 60, 585, 585) << graph << QPoint(100, 656);
    QTest::newRow("a screen with an offset, room on the right")
        << QRect(1920, 0, 1920, 1080) << QRect(2000, 30, 802, 628) << QRect(2010, 70, 585, 585)
        << graph << QPoint(2810, 30);
    // 1280 x 1024, the main window in the middle: on the right, the window covers
    // 140 columns of pixels of the grid, on the left 400; at the top of the screen
    // 470 of its rows, lower down more.
    QTest::newRow("no room: the right edge of the screen")
        << QRect(0, 0, 1280, 1024) << QRect(240, 200, 802, 628) << QRect(250, 240, 520, 585)
        << graph << QPoint(630, 0);
    // The grid on the right of the main window: the left edge covers less.
    QTest::newRow("no room: the left edge of the screen")
        << QRect(0, 0, 1280, 1024) << QRect(240, 200, 802, 628) << QRect(500, 240, 530, 585)
        << graph << QPoint(0, 0);
    // Low and wide: above the grid covers nothing of it.
    QTest::newRow("no room: above the grid")
        << QRect(0, 0, 1280, 1024) << QRect(240, 300, 802, 628) << QRect(250, 700, 585, 120)
        << QSize(1000, 400) << QPoint(280, 300);
    QTest::newRow("a screen as small as the main window")
        << QRect(0, 0, 800, 600) << QRect(0, 0, 800, 600) << QRect(8, 40, 585, 585)
        << QSize(640, 540) << QPoint(160, 0);
}

void TestWindowPlacement::placeBeside() {
    QFETCH(QRect, screen);
    QFETCH(QRect, main);
    QFETCH(QRect, grid);
    QFETCH(QSize, size);
    QFETCH(QPoint, place);
    const QPoint placed = PlaceBeside(main, size, screen, grid);
    QCOMPARE(placed, place);
    QVERIFY(screen.contains(QRect(placed, size)));
}

QTEST_APPLESS_MAIN(TestWindowPlacement)
#include "tst_windowplacement.moc"
