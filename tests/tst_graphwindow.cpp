#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QScreen>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <limits>

#include "BuildKind.h"
#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "RunningProgram.h"
#include "document/IntegerCells.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/DrawingView.h"
#include "toolkit/OverviewView.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"
#include "toolkit/WindowPlacement.h"

// The graph window through the real keys, mouse and wheel: opening and closing it,
// its status line, the overview that takes the grid where it is clicked and
// follows the grid, and the lock that hides it.
class TestGraphWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void keyOpensAndClosesIt();
    void menuOpensAndClosesIt();
    void keepsItsPlaceWhenHiddenAndShown();
    void keepsWhereItWasMovedTo();
    void opensWhereItCoversTheLeastOfTheGrid();
    void closingTheMainWindowClosesIt();
    void statusLineCounts_data();
    void statusLineCounts();
    void statusLineFollowsEditsAndUndo();
    void clickTakesTheGridThere_data();
    void clickTakesTheGridThere();
    void dragTakesTheGridAlong();
    void wheelZoomsDownToSingleCells();
    void tooltipsNameCellsAndBlocks();
    void outlineFollowsTheGrid();
    void overviewShowsTheWorkingCopy_data();
    void overviewShowsTheWorkingCopy();
    void overviewCatchesUpAfterTheOtherView();
    void overviewFollowsAChangeOfEverythingBetweenEvents();
    void drawingTakesTheGridToNodesAndWeights();
    void symmetricMatrixIsDrawnByItsPairs();
    void largeGraphsAreDrawnWhole_data();
    void largeGraphsAreDrawnWhole();
    void lockHidesItAndUnlockingBringsItBack_data();
    void lockHidesItAndUnlockingBringsItBack();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    TKantrel* w = nullptr;
    GraphWindow* graph = nullptr;
    BoxRecorder* boxes = nullptr;

    StringGrid* grid() const { return w->SGMatrix; }
    OverviewView* overview() const { return graph->overview(); }
    [[nodiscard]] bool newMatrix(int nodes);
    [[nodiscard]] bool openGraph();
    void pressGraphKey(QWidget* target);
    [[nodiscard]] bool chooseFromMenu(const QString& item);
    // The middle of the value cell (grid coordinates) in the overview's viewport.
    QPoint overviewPointOf(QPoint cell) const;
    void wheel(QPoint at, int delta);
    [[nodiscard]] bool activateLock(const QString& password);
    [[nodiscard]] bool unlock(const QString& password);
};

void TestGraphWindow::init() {
    QVERIFY(program.start());
    w = program.window();
    graph = w->graphWindow();
    boxes = program.boxes();
    QVERIFY(graph);
}

void TestGraphWindow::cleanup() {
    program.stop();
}

bool TestGraphWindow::newMatrix(int nodes) {
    return program->newMatrix(nodes);
}

void TestGraphWindow::pressGraphKey(QWidget* target) {
    QTest::keyClick(target, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
}

bool TestGraphWindow::openGraph() {
    grid()->setFocus();
    pressGraphKey(grid());
    HELPER_VERIFY(graph->isVisible());
    HELPER_VERIFY(QTest::qWaitForWindowExposed(graph));
    // The user goes back to the grid, as a window system that activated the new
    // window would have it.
    HELPER_VERIFY(Activate(w));
    QApplication::processEvents();
    return true;
}

bool TestGraphWindow::chooseFromMenu(const QString& item) {
    return ChooseFromGridMenu(grid(), item);
}

QPoint TestGraphWindow::overviewPointOf(QPoint cell) const {
    return overview()->viewportRectOf(QRect(cell, QSize(1, 1))).center();
}

void TestGraphWindow::wheel(QPoint at, int delta) {
    QWidget* viewport = overview()->viewport();
    QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
    QApplication::processEvents();
}

bool TestGraphWindow::activateLock(const QString& password) {
    return program->activateLock(password);
}

bool TestGraphWindow::unlock(const QString& password) {
    HELPER_VERIFY(program->typeIntoLock(password));
    HELPER_COMPARE(boxes->texts(), QStringList{"Richtiges Passwort!"});
    HELPER_VERIFY(!w->PWFrame1->isVisible());
    return true;
}

void TestGraphWindow::keyOpensAndClosesIt() {
    QVERIFY(!graph->isVisible());
    QVERIFY(openGraph());
    QCOMPARE(graph->windowTitle(), QStringLiteral("Graph"));
    QVERIFY(graph->isWindow());
    QVERIFY(!graph->isModal());
    QCOMPARE(graph->tabs()->count(), 3);
    QCOMPARE(graph->tabs()->tabText(0), QStringLiteral("Übersicht"));
    QCOMPARE(graph->tabs()->tabText(1), QStringLiteral("Zeichnung"));
    QCOMPARE(graph->tabs()->tabText(2), QStringLiteral("Analyse"));
    QCOMPARE(graph->tabs()->currentWidget(), overview());
    // The main window goes on working beside it.
    QVERIFY(TypeIntoCell(grid(), 3, 3, QStringLiteral("4")));
    pressGraphKey(grid());
    QVERIFY(!graph->isVisible());
    // From the graph window itself as well.
    QVERIFY(openGraph());
    QVERIFY(Activate(graph));
    pressGraphKey(QApplication::focusWidget() ? QApplication::focusWidget() : graph);
    QVERIFY(!graph->isVisible());
}

void TestGraphWindow::menuOpensAndClosesIt() {
    QVERIFY(chooseFromMenu(QStringLiteral("Graph anzeigen\tStrg+Umschalt+G")));
    QVERIFY(graph->isVisible());
    QVERIFY(chooseFromMenu(QStringLiteral("Graph anzeigen\tStrg+Umschalt+G")));
    QVERIFY(!graph->isVisible());
}

void TestGraphWindow::keepsItsPlaceWhenHiddenAndShown() {
    QVERIFY(openGraph());
    const QRect place(140, 90, 520, 430);
    graph->setGeometry(place);
    QTRY_COMPARE(graph->geometry(), place);
    pressGraphKey(grid());
    QVERIFY(!graph->isVisible());
    QVERIFY(openGraph());
    QCOMPARE(graph->geometry(), place);
    // The overview fits the matrix into its new size.
    QVERIFY(newMatrix(1000));
    graph->resize(900, 900);
    QTRY_COMPARE(graph->size(), QSize(900, 900));
    const OverviewView::Scale large = overview()->scale();
    graph->resize(500, 450);
    QTRY_COMPARE(graph->size(), QSize(500, 450));
    QVERIFY(overview()->scale().zoom() < large.zoom());
    QVERIFY(
        overview()->matrixArea().contains(overview()->viewportRectOf(grid()->cells().valueArea())));
}

// Moved as a window manager moves it: the frame's new place is told, nothing set.
void TestGraphWindow::keepsWhereItWasMovedTo() {
    QVERIFY(openGraph());
    const QPoint place(37, 21);
    graph->move(place);
    QTRY_COMPARE(graph->pos(), place);
    pressGraphKey(grid());
    QVERIFY(!graph->isVisible());
    QVERIFY(openGraph());
    QCOMPARE(graph->pos(), place);
    QVERIFY(activateLock(QStringLiteral("Geheim")));
    QVERIFY(!graph->isVisible());
    QVERIFY(unlock(QStringLiteral("Geheim")));
    QTRY_VERIFY(graph->isVisible());
    QCOMPARE(graph->pos(), place);
}

void TestGraphWindow::opensWhereItCoversTheLeastOfTheGrid() {
    QVERIFY(openGraph());
    const QRect screen = w->screen()->availableGeometry();
    const QRect gridArea(grid()->mapToGlobal(QPoint(0, 0)), grid()->size());
    QCOMPARE(graph->pos(),
             PlaceBeside(w->frameGeometry(), graph->frameGeometry().size(), screen, gridArea));
    QVERIFY(screen.contains(graph->frameGeometry()));
    // The screen of the tests is as small as the main window, so the window stands
    // over its right part: less of the grid than anywhere else.
    QVERIFY(graph->frameGeometry().intersects(gridArea));
    QVERIFY(graph->pos().x() > 0);
}

void TestGraphWindow::closingTheMainWindowClosesIt() {
    QVERIFY(openGraph());
    Click(w->BeEnde);
    QVERIFY(!w->isVisible());
    QVERIFY(!graph->isVisible());
}

using Weights = QList<std::pair<QPoint, QString>>;  // value cell (column, row from 0), text

void TestGraphWindow::statusLineCounts_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Weights>("weights");
    QTest::addColumn<QString>("status");
    QTest::newRow("no edges") << 12 << Weights{} << "12 Knoten · keine Kanten · symmetrisch";
    QTest::newRow("loops, symmetric, negative weights")
        << 4 << Weights{{{0, 0}, "-5"}, {{3, 3}, "17"}, {{1, 2}, "2"},
                        {{2, 1}, "2"},  {{0, 3}, "-1"}, {{3, 0}, "-1"}}
        << "4 Knoten · 4 Kanten, ungerichtet · 2 Schleifen · symmetrisch · Gewichte −5 bis 17";
    QTest::newRow("one way only")
        << 4 << Weights{{{1, 0}, "3"}, {{2, 0}, "3"}}
        << "4 Knoten · 2 Kanten · 0 Schleifen · nicht symmetrisch · alle Gewichte 3";
    QTest::newRow("a text that is no number weighs 0")
        << 3 << Weights{{{1, 0}, "7"}, {{0, 1}, "7x"}}
        << "3 Knoten · 1 Kante · 0 Schleifen · nicht symmetrisch · Gewicht 7";
}

void TestGraphWindow::statusLineCounts() {
    QFETCH(int, nodes);
    QFETCH(Weights, weights);
    QFETCH(QString, status);
    QVERIFY(newMatrix(nodes));
    QVERIFY(openGraph());
    for (const auto& [cell, text] : weights)
        QVERIFY(TypeIntoCell(grid(), cell.x() + 2, cell.y() + 2, text));
    QCOMPARE(graph->statusLine()->text(), status);
    // Counted afresh when the window opens again.
    pressGraphKey(grid());
    QVERIFY(openGraph());
    QCOMPARE(graph->statusLine()->text(), status);
    graph->setNote(QStringLiteral("ungerichtet"));
    QCOMPARE(graph->statusLine()->text(), status + QStringLiteral(" · ungerichtet"));
    // A line longer than the window takes more lines rather than widening it past
    // where it was placed.
    const int width = graph->width();
    graph->setNote(QStringLiteral("ungerichtet bearbeitet ").repeated(8));
    graph->layout()->activate();
    QCOMPARE(graph->width(), width);
}

void TestGraphWindow::statusLineFollowsEditsAndUndo() {
    QVERIFY(openGraph());
    QCOMPARE(graph->statusText(), QStringLiteral("5 Knoten · keine Kanten · symmetrisch"));
    QVERIFY(TypeIntoCell(grid(), 2, 3, QStringLiteral("9")));
    QCOMPARE(graph->statusText(),
             QStringLiteral("5 Knoten · 1 Kante · 0 Schleifen · nicht symmetrisch · Gewicht 9"));
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(graph->statusText(), QStringLiteral("5 Knoten · keine Kanten · symmetrisch"));
    // Edits while the window is closed count when it opens again.
    pressGraphKey(grid());
    QVERIFY(TypeIntoCell(grid(), 4, 4, QStringLiteral("-2")));
    QVERIFY(openGraph());
    QCOMPARE(
        graph->statusText(),
        QStringLiteral("5 Knoten · 1 Kante, ungerichtet · 1 Schleife · symmetrisch · Gewicht −2"));
    QVERIFY(newMatrix(7));
    QCOMPARE(graph->statusText(), QStringLiteral("7 Knoten · keine Kanten · symmetrisch"));
    // The grid's undirected editing shows as long as it is on.
    QTest::keyClick(grid(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(graph->statusText(),
             QStringLiteral("7 Knoten · keine Kanten · symmetrisch · ungerichtet bearbeitet"));
    QTest::keyClick(grid(), Qt::Key_U, Qt::ControlModifier);
    QCOMPARE(graph->statusText(), QStringLiteral("7 Knoten · keine Kanten · symmetrisch"));
}

void TestGraphWindow::clickTakesTheGridThere_data() {
    QTest::addColumn<QPoint>("cell");  // grid coordinates
    QTest::newRow("the first cell") << QPoint(2, 2);
    QTest::newRow("the middle") << QPoint(152, 140);
    QTest::newRow("the last cell") << QPoint(301, 301);
    QTest::newRow("bottom left") << QPoint(2, 301);
}

void TestGraphWindow::clickTakesTheGridThere() {
    QFETCH(QPoint, cell);
    QVERIFY(newMatrix(300));
    QVERIFY(openGraph());
    QCOMPARE(overview()->scale().cellsPerBlock, 1);  // 300 cells fit
    QTest::mouseClick(overview()->viewport(), Qt::LeftButton, {}, overviewPointOf(cell));
    QCOMPARE(grid()->currentCell(), cell);
    QVERIFY(overview()->gridShown().contains(cell));
    // The grid shows the cell whole.
    const QRect shown = grid()->visualRect(grid()->currentIndex());
    QVERIFY(grid()->viewport()->rect().contains(shown));
}

void TestGraphWindow::dragTakesTheGridAlong() {
    QVERIFY(newMatrix(300));
    QVERIFY(openGraph());
    QWidget* viewport = overview()->viewport();
    const QPoint from = overviewPointOf(QPoint(10, 10));
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QCOMPARE(grid()->currentCell(), QPoint(10, 10));
    const std::vector<QPoint> path{QPoint(100, 40), QPoint(200, 250), QPoint(290, 280)};
    for (const QPoint cell : path) {
        const QPoint at = overviewPointOf(cell);
        QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QCOMPARE(grid()->currentCell(), cell);
        QVERIFY(overview()->gridShown().contains(cell));
    }
    // Beyond the matrix the drag keeps to its edge.
    const QPoint outside = viewport->rect().bottomRight() + QPoint(30, 30);
    QMouseEvent beyond(QEvent::MouseMove, outside, viewport->mapToGlobal(outside), Qt::NoButton,
                       Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &beyond);
    QCOMPARE(grid()->currentCell(), QPoint(301, 301));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, outside);
    // Moving without the button changes nothing.
    const QPoint at = overviewPointOf(QPoint(50, 50));
    QMouseEvent hover(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(viewport, &hover);
    QCOMPARE(grid()->currentCell(), QPoint(301, 301));
}

void TestGraphWindow::wheelZoomsDownToSingleCells() {
    QVERIFY(newMatrix(2000));
    QVERIFY(openGraph());
    const std::vector<OverviewView::Scale> scales = overview()->scales();
    QCOMPARE(overview()->scale(), scales.front());
    QVERIFY(scales.front().cellsPerBlock > 1);
    // Zooming at a cell keeps that cell under the mouse, down to one cell a pixel and on.
    const QPoint cell(1002, 702);
    const QPoint at = overviewPointOf(cell);
    for (std::size_t step = 1; step < scales.size(); ++step) {
        const OverviewView::Scale before = overview()->scale();
        const QPoint under = overview()->cellAt(at);
        wheel(at, 120);
        QCOMPARE(overview()->scale(), scales[step]);
        const QPoint now = overview()->cellAt(at);
        // The block that was under the mouse still is.
        QVERIFY2(QRect(under, QSize(before.cellsPerBlock, before.cellsPerBlock)).contains(now),
                 qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                                .arg(under.x())
                                .arg(under.y())
                                .arg(now.x())
                                .arg(now.y())));
    }
    QCOMPARE(overview()->scale().cellsPerBlock, 1);
    QVERIFY(overview()->scale().pixelsPerCell >= 20);
    // No further than the last scale.
    wheel(at, 120);
    QCOMPARE(overview()->scale(), scales.back());
    // Out again, to the whole matrix.
    for (std::size_t step = 0; step < scales.size(); ++step) wheel(at, -120);
    QCOMPARE(overview()->scale(), scales.front());
    QCOMPARE(overview()->horizontalScrollBar()->value(), 0);
    // The keys zoom about the middle.
    overview()->setFocus();
    QTest::keyClick(overview(), Qt::Key_Plus);
    QCOMPARE(overview()->scale(), scales[1]);
    QTest::keyClick(overview(), Qt::Key_Minus);
    QCOMPARE(overview()->scale(), scales.front());
    // A new matrix is shown whole.
    wheel(at, 120);
    QVERIFY(newMatrix(300));
    QCOMPARE(overview()->scale(), overview()->scales().front());
    QCOMPARE(overview()->scale().cellsPerBlock, 1);
    QVERIFY(
        overview()->matrixArea().contains(overview()->viewportRectOf(grid()->cells().valueArea())));
}

void TestGraphWindow::tooltipsNameCellsAndBlocks() {
    QVERIFY(newMatrix(2000));
    grid()->setCell(3, 2, QStringLiteral("-7"));
    grid()->setCell(4, 3, QStringLiteral("<b>x</b>"));
    grid()->setCell(0, 2, QStringLiteral("Quelle"));
    grid()->setCell(3, 0, QStringLiteral("Ziel"));
    QVERIFY(openGraph());
    const int k = overview()->scale().cellsPerBlock;
    QCOMPARE(k, 4);
    QCOMPARE(overview()->toolTipAt(overviewPointOf(QPoint(2, 2))),
             QStringLiteral("Zeilen 1–4, Spalten 1–4: 1 Gewicht ungleich 0: -7, dazu Einträge, "
                            "die keine Integer-Zahlen sind"));
    QCOMPARE(overview()->toolTipAt(overviewPointOf(QPoint(1999, 1999))),
             QStringLiteral("Zeilen 1997–2000, Spalten 1997–2000: keine Gewichte ungleich 0"));
    for (int i = 0; i < 8; ++i) overview()->zoomIn(overviewPointOf(QPoint(2, 2)));
    QCOMPARE(overview()->scale().cellsPerBlock, 1);
    QCOMPARE(overview()->toolTipAt(overviewPointOf(QPoint(3, 2))),
             QStringLiteral("Zeile 1 (Quelle), Spalte 2 (Ziel): Gewicht -7"));
    // Markup in a cell is shown as it stands.
    QCOMPARE(overview()->toolTipAt(overviewPointOf(QPoint(4, 3))),
             QStringLiteral("Zeile 2 (B), Spalte 3 (C): „<b>x</b>“ ist keine Integer-Zahl"));
    QCOMPARE(overview()->toolTipAt(QPoint(2, 2)), QString());  // over the axes
}

void TestGraphWindow::outlineFollowsTheGrid() {
    QVERIFY(newMatrix(300));
    QVERIFY(openGraph());
    grid()->setFocus();
    grid()->setCurrentCell(2, 2);
    const QRect first = overview()->gridShown();
    QVERIFY(first.contains(QPoint(2, 2)));
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(grid()->currentCell(), QPoint(301, 301));
    const QRect last = overview()->gridShown();
    QVERIFY(last.contains(QPoint(301, 301)));
    QCOMPARE(last.size(), first.size());
    QVERIFY(!last.intersects(first));
    QTest::keyClick(grid(), Qt::Key_PageUp);
    QTest::keyClick(grid(), Qt::Key_PageUp);
    const QRect paged = overview()->gridShown();
    QVERIFY(paged.top() < last.top());
    QCOMPARE(paged.left(), last.left());
    // Zoomed in at the top left, the view follows the grid to the bottom right.
    for (int i = 0; i < 4; ++i) overview()->zoomIn(overviewPointOf(QPoint(2, 2)));
    QVERIFY(!overview()->matrixArea().contains(overview()->viewportRectOf(paged)));
    QTest::keyClick(grid(), Qt::Key_End, Qt::ControlModifier);
    QVERIFY(overview()->matrixArea().contains(overview()->viewportRectOf(overview()->gridShown())));
}

void TestGraphWindow::overviewShowsTheWorkingCopy_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QRgb>("colour");
    QTest::addColumn<QRgb>("beside");  // the pixel left of the cell's
    const QRgb white = 0xFFFFFFFF;
    QTest::newRow("a weight, alone") << 12 << "6" << QRgb(0xFFFF0000) << white;
    QTest::newRow("a negative weight") << 12 << "-6" << QRgb(0xFF0000FF) << white;
    QTest::newRow("a text that is no number") << 12 << "abc" << QRgb(0xFFFF8C00) << white;
    // A block of one pixel colours its empty neighbours too, so that it can be seen.
    QTest::newRow("a weight among 4000 nodes")
        << 4000 << "1" << QRgb(0xFFFF0000) << QRgb(0xFFFF0000);
    QTest::newRow("a text among 4000 nodes") << 4000 << "x" << QRgb(0xFFFF8C00) << QRgb(0xFFFF8C00);
}

void TestGraphWindow::overviewShowsTheWorkingCopy() {
    QFETCH(int, nodes);
    QFETCH(QString, text);
    QFETCH(QRgb, colour);
    QFETCH(QRgb, beside);
    QVERIFY(newMatrix(nodes));
    QVERIFY(openGraph());
    const QPoint cell(nodes / 2 + 2, nodes / 3 + 2);
    // Off the middle, where a value would be drawn at 12 nodes.
    const QRect drawn = overview()->viewportRectOf(QRect(cell, QSize(1, 1)));
    const QPoint at = drawn.width() > 4 ? drawn.topLeft() + QPoint(2, 2) : drawn.center();
    const QPoint left = at - QPoint(drawn.width(), 0);
    const auto shown = [&](QPoint pixel) {
        return overview()->viewport()->grab().toImage().pixel(pixel);
    };
    QCOMPARE(shown(at), QRgb(0xFFFFFFFF));
    // Typed, and not yet repaired: the grid keeps the focus.
    QVERIFY(TypeIntoCell(grid(), cell.x(), cell.y(), text));
    QCOMPARE(shown(at), colour);
    QCOMPARE(shown(left), beside);
    QTest::keyClick(grid(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(shown(at), QRgb(0xFFFFFFFF));
    QCOMPARE(shown(left), QRgb(0xFFFFFFFF));
}

void TestGraphWindow::overviewCatchesUpAfterTheOtherView() {
    QVERIFY(newMatrix(12));
    QVERIFY(openGraph());
    const QPoint at = overview()->viewportRectOf(QRect(5, 6, 1, 1)).topLeft() + QPoint(2, 2);
    graph->tabs()->setCurrentIndex(1);
    QVERIFY(!overview()->isVisible());
    QVERIFY(TypeIntoCell(grid(), 5, 6, QStringLiteral("-1")));
    graph->tabs()->setCurrentIndex(0);
    QCOMPARE(overview()->viewport()->grab().toImage().pixel(at), QRgb(0xFF0000FF));
    QCOMPARE(graph->statusText(),
             QStringLiteral("12 Knoten · 1 Kante · 0 Schleifen · nicht symmetrisch · Gewicht −1"));
}

void TestGraphWindow::overviewFollowsAChangeOfEverythingBetweenEvents() {
    // 1100 nodes: more cells than the overview's blocks are computed of before a
    // change returns.
    QVERIFY(newMatrix(1100));
    QVERIFY(openGraph());
    const auto colourAt = [this](int col, int row) {
        const QPoint at = overview()->viewportRectOf(QRect(col + 2, row + 2, 1, 1)).center();
        return QColor(overview()->viewport()->grab().toImage().pixel(at));
    };
    QCOMPARE(colourAt(10, 10), QColor(Qt::white));
    IntegerCells& cells = grid()->integerCells();
    cells.fill(cells.valueArea(), u"5");
    cells.notifyValuesChanged();
    // A weight written meanwhile; until the blocks are computed, the old colours
    // show.
    grid()->setCell(1000 + 2, 900 + 2, QStringLiteral("-9"));
    QCOMPARE(colourAt(10, 10), QColor(Qt::white));
    // Then the change and the weight written after it.
    QTRY_VERIFY(colourAt(10, 10).red() > colourAt(10, 10).blue());
    const QColor typed = colourAt(1000, 900);
    QVERIFY2(typed.blue() > typed.red(), qPrintable(typed.name()));
}

void TestGraphWindow::drawingTakesTheGridToNodesAndWeights() {
    QVERIFY(newMatrix(4));
    QVERIFY(TypeIntoCell(grid(), 3, 2, QStringLiteral("5")));  // from node 1 to node 2
    QVERIFY(openGraph());
    QTabBar* tabs = graph->tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    DrawingView* view = graph->drawing();
    QCOMPARE(graph->tabs()->currentWidget(), view);
    QTRY_VERIFY(view->drawing() && !view->layoutPending() && !view->rendering());
    const GraphDrawing& drawing = *view->drawing();
    QCOMPARE(drawing.nodes.size(), std::size_t(4));

    const QPointF node3 = view->canvasPointOf(drawing.nodes[2].center);
    QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, node3.toPoint());
    QCOMPARE(grid()->selectedArea(), QRect(2, 4, 4, 1));

    const DrawnEdge* edge = drawing.edgeFor(0, 1);
    QVERIFY(edge);
    const QPointF middle = (edge->path.front() + edge->path.back()) / 2;
    QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, view->canvasPointOf(middle).toPoint());
    QCOMPARE(grid()->currentCell(), QPoint(3, 2));
}

void TestGraphWindow::symmetricMatrixIsDrawnByItsPairs() {
    // 250 roads both ways: 500 weights, more than the hierarchical drawing takes
    // one by one, but 250 undirected edges.
    const int n = 60;
    QVERIFY(newMatrix(n));
    IntegerCells& cells = grid()->integerCells();
    int pairs = 0;
    for (int from = 0; from < n && pairs < 250; ++from) {
        for (int to = from + 1; to < n && pairs < 250; to += 7, ++pairs) {
            cells.setTextQuietly(to + 2, from + 2, QStringLiteral("3"));
            cells.setTextQuietly(from + 2, to + 2, QStringLiteral("3"));
        }
    }
    cells.notifyValuesChanged();
    QVERIFY(openGraph());
    QCOMPARE(graph->statusText(),
             QStringLiteral("60 Knoten · 250 Kanten, ungerichtet · 0 Schleifen · symmetrisch · "
                            "alle Gewichte 3"));
    graph->tabs()->setCurrentIndex(1);
    DrawingView* view = graph->drawing();
    Click(view->findChild<QRadioButton*>(QStringLiteral("hierarchicalLayout")));
    QTRY_VERIFY_WITH_TIMEOUT(view->drawing() && !view->layoutPending(), 20000);
    QCOMPARE(view->drawing()->edges.size(), std::size_t(250));

    // One weight without its mirror image: every weight counts again, 501 of them,
    // beyond the layout with labels; dot's ranking still draws them, the pairs
    // as lines and the one weight as an arrow.
    QVERIFY(TypeIntoCell(grid(), 2, n + 1, QStringLiteral("1")));
    QTRY_VERIFY_WITH_TIMEOUT(
        view->drawing() && !view->layoutPending() && view->drawing()->edges.size() == 251, 30000);
    const DrawnEdge* arrow = view->drawing()->edgeFor(n - 1, 0);
    QVERIFY(arrow && arrow->arrow);
}

void TestGraphWindow::largeGraphsAreDrawnWhole_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("edges");
    QTest::newRow("2000 nodes, 8000 edges") << 2000 << 8000;
    QTest::newRow("9999 nodes, 10^5 edges") << 9999 << 100000;
}

void TestGraphWindow::largeGraphsAreDrawnWhole() {
    QFETCH(int, nodes);
    QFETCH(int, edges);
    // The same paths as at 2000 nodes, laid out twice by sfdp and drawn with every
    // allocation unwound: minutes under the sanitizers, so there only in the plain build.
    if (kSanitized && nodes > 2000) QSKIP("the full size runs in the plain build");
    QVERIFY(newMatrix(nodes));
    IntegerCells& cells = grid()->integerCells();
    QRandomGenerator random(17);
    int32_t* values = cells.values();
    for (int k = 0; k < edges;) {
        const std::size_t from = random.bounded(nodes), to = random.bounded(nodes);
        int32_t& value = values[from * std::size_t(nodes) + to];
        if (value != 0 || from == to) continue;
        value = int32_t(random.bounded(1, 100));
        ++k;
    }
    cells.notifyValuesChanged();
    QVERIFY(openGraph());
    QTabBar* tabs = graph->tabs()->tabBar();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    DrawingView* view = graph->drawing();
    QCOMPARE(graph->tabs()->currentWidget(), view);
    QTRY_VERIFY_WITH_TIMEOUT(view->drawing() && !view->layoutPending(), 60000);
    QCOMPARE(view->message(), QString());
    const GraphDrawing& drawing = *view->drawing();
    QCOMPARE(int(drawing.nodes.size()), nodes);
    const QRectF canvas = view->canvas()->rect();
    for (const DrawnNode& node : drawing.nodes)
        QVERIFY(canvas.contains(view->canvasPointOf(node.center)));

    // Of some nodes the one farthest from any other, zoomed in on with the wheel
    // until no other is near it on the screen, and clicked: its row is selected.
    int chosen = 0;
    qreal farthest = 0;
    for (int i = 0; i < 100; ++i) {
        qreal nearest = std::numeric_limits<qreal>::max();
        for (std::size_t j = 0; j < drawing.nodes.size(); ++j)
            if (j != std::size_t(i))
                nearest = std::min(
                    nearest,
                    QLineF(drawing.nodes[j].center, drawing.nodes[std::size_t(i)].center).length());
        if (nearest > farthest) std::tie(chosen, farthest) = std::pair(i, nearest);
    }
    const QPointF center = drawing.nodes[std::size_t(chosen)].center;
    for (int step = 0; step < 60 && farthest * view->canvasPointOf(QPointF(1, 0)).x() -
                                            farthest * view->canvasPointOf(QPointF(0, 0)).x() <
                                        20;
         ++step) {
        const QPoint p = view->canvasPointOf(center).toPoint();
        QWheelEvent event(p, view->canvas()->mapToGlobal(p), QPoint(), QPoint(0, 120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(view->canvas(), &event);
    }
    const QPointF at = view->canvasPointOf(center);
    QVERIFY(view->canvas()->rect().contains(at.toPoint()));
    QTest::mouseClick(view->canvas(), Qt::LeftButton, {}, at.toPoint());
    QCOMPARE(grid()->selectedArea(), QRect(2, chosen + 2, nodes, 1));

    // Editing goes on while the drawing is laid out again, the drawing before
    // shown meanwhile; at 2000 nodes the layout already takes seconds, so once is
    // enough.
    if (nodes > 2000) return;
    QVERIFY(TypeIntoCell(grid(), 4, 2, QStringLiteral("7")));  // node 1 to node 3
    QTRY_VERIFY(view->layoutPending());
    QVERIFY(TypeIntoCell(grid(), 5, 2, QStringLiteral("8")));
    QCOMPARE(cells.text(5, 2), QStringLiteral("8"));
    QVERIFY(view->drawing());
    QTRY_VERIFY_WITH_TIMEOUT(!view->layoutPending(), 60000);
    QVERIFY(view->drawing()->edgeFor(0, 2) && view->drawing()->edgeFor(0, 3));
}

void TestGraphWindow::lockHidesItAndUnlockingBringsItBack_data() {
    QTest::addColumn<bool>("open");
    QTest::newRow("open before") << true;
    QTest::newRow("closed before") << false;
}

void TestGraphWindow::lockHidesItAndUnlockingBringsItBack() {
    QFETCH(bool, open);
    if (open) QVERIFY(openGraph());
    const QRect place = graph->geometry();
    QVERIFY(activateLock(QStringLiteral("Geheim")));
    QVERIFY(!graph->isVisible());
    // The key reaches nothing that opens it: not from the lock's field, and the
    // command refuses under the lock.
    pressGraphKey(w->PWFrame1->PW);
    QVERIFY(!graph->isVisible());
    pressGraphKey(grid());
    QVERIFY(!graph->isVisible());
    QVERIFY(unlock(QStringLiteral("Geheim")));
    QCOMPARE(graph->isVisible(), open);
    if (open) QCOMPARE(graph->geometry(), place);
}

QTEST_MAIN(TestGraphWindow)
#include "tst_graphwindow.moc"
