/*
 * Works a StringGrid with keys, mouse and clipboard and compares its texts, selection, sizes and
 * drawn pixels with what is expected. init() builds a window with the grid and a button beside it
 * and lays out five nodes; layOut() can fill the store anew for another size. Two coordinate
 * systems meet here: the grid counts (column, row) with two fixed columns and rows in front, so
 * the first value cell is (2, 2), while the model takes (row, column) and counts value cells from
 * 0. Hence the shifts by 2 and the swapped order wherever model indexes are built.
 */
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>
#include <QUndoStack>
#include <QVBoxLayout>

#include "BoxRecorder.h"
#include "GuiHelpers.h"
#include "document/IntegerCells.h"
#include "document/changes/BlockChange.h"
#include "toolkit/CellText.h"
#include "toolkit/StringGrid.h"

// The string grid widget: its look at the given sizes, in-place editing through the
// keyboard, and the notice when focus leaves it.
class TestStringGrid : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void sizesAreExact();
    void typingEditsACellAsTyped();
    void tabLeavesTheGrid();
    void focusInsideDoesNotCountAsLeaving();
    void anotherWindowDoesNotCountAsLeaving();
    void bigGridScrollsToTheLastCell();
    void longNamesEndInAnEllipsis();
    void shortenedTextsShowWholeInATooltip_data();
    void shortenedTextsShowWholeInATooltip();
    void editsRepaintOnlyTheirCells_data();
    void editsRepaintOnlyTheirCells();
    void draggingAHeaderEdgeWidensTheColumn_data();
    void draggingAHeaderEdgeWidensTheColumn();
    void doubleClickOnAnEdgeFitsTheColumn_data();
    void doubleClickOnAnEdgeFitsTheColumn();
    void markingShowsTheFirstCell();
    void markedCellsLookSelected();
    void theMarkEnds_data();
    void theMarkEnds();
    void deleteClearsTheMarkedCells_data();
    void deleteClearsTheMarkedCells();
    void rectangleCommandsRefuseAMark_data();
    void rectangleCommandsRefuseAMark();

private:
    // Parent of the grid and the button, so deleting it in cleanup() deletes them as well.
    QWidget* window = nullptr;
    StringGrid* grid = nullptr;
    QPushButton* button = nullptr;
    void layOut(int nodes);
    // The store lives in the grid, so the reference must not be kept beyond the test.
    IntegerCells& cells() { return grid->integerCells(); }
    // A point on the right edge of value column section in fixed row `row`, in the
    // header's viewport.
    QPoint edgeOf(int section, int row) const;
    // How value cell (col, row) (grid coordinates) looks in the viewport just now.
    QImage shown(int col, int row) const;
    // Gives every value cell a text of its own: 10 * row + col in grid coordinates.
    void numberCells();
};

void TestStringGrid::init() {
    window = new QWidget;
    // The grid takes over the store. At 2 by 2 it has fixed cells but no value cells until
    // layOut() runs.
    grid = new StringGrid(std::make_unique<IntegerCells>(2, 2), window);
    grid->setDefaultColWidth(32);
    grid->setDefaultRowHeight(16);
    grid->setGeometry(8, 8, 585, 585);
    button = new QPushButton("other", window);
    // The other control of the same window, to which focus can go. It lies to the right of the
    // grid, which ends at x = 593.
    button->setGeometry(600, 8, 80, 25);
    window->resize(700, 600);
    // Five nodes need 64 + 5 * 32 = 224 pixels in width, well inside the 585 of the grid, so tests
    // with this size need no scrolling.
    layOut(5);
    QVERIFY(ShowActive(window));
}

void TestStringGrid::cleanup() {
    delete window;
}

// The grid as a store laid out for n nodes would hold it: a name and a number in
// the fixed cells of every column and row, 0 in every value cell. The grid itself
// knows nothing of the graph document.
void TestStringGrid::layOut(int n) {
    IntegerCells& store = cells();
    // The store has two more columns and rows than there are nodes, for the fixed cells; the
    // values are allocated as n by n without them.
    store.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    for (int k = 1; k <= n; ++k) {
        // Node k stands in column and row k + 1. Node 3 has its name "C" at (4, 0) and (0, 4) and
        // its number at (4, 1) and (1, 4). Names run from "A" to "Z" for nodes 1 to 26; node 27 is
        // "Knoten 27".
        const QString number = QString::number(k);
        const QString name =
            k <= 26 ? QString(QChar(u'A' + k - 1)) : QStringLiteral("Knoten ") + number;
        store.setTextQuietly(k + 1, 1, number);
        store.setTextQuietly(1, k + 1, number);
        store.setTextQuietly(k + 1, 0, name);
        store.setTextQuietly(0, k + 1, name);
    }
    // The fixed texts are written without a notice for each one; a single notice follows when all
    // are in place. The values are handled the same way below.
    store.notifyFixedChanged();
    store.zeroValues();
    store.notifyValuesChanged();
}

QPoint TestStringGrid::edgeOf(int section, int row) const {
    const QHeaderView* header = grid->horizontalHeader();
    // The last pixel inside the section, at half the height of the row. With default sizes and no
    // scrolling, section 1 and row 1 give x = 32 + 32 - 1 = 63 and y = 16 + 8 = 24.
    return {header->sectionViewportPosition(section) + header->sectionSize(section) - 1,
            row * grid->defaultRowHeight() + grid->defaultRowHeight() / 2};
}

void TestStringGrid::draggingAHeaderEdgeWidensTheColumn_data() {
    // One header draws both fixed rows, and its column edges have to respond in either of them.
    QTest::addColumn<int>("row");
    QTest::newRow("in the names row") << 0;
    QTest::newRow("in the numbers row") << 1;
}

void TestStringGrid::draggingAHeaderEdgeWidensTheColumn() {
    QFETCH(int, row);
    QWidget* header = grid->horizontalHeader()->viewport();
    // Section 1 is grid column 3, since the header leaves out the two fixed columns.
    const QPoint edge = edgeOf(1, row);
    QTest::mouseMove(header, edge);
    QCOMPARE(header->cursor().shape(), Qt::SplitHCursor);
    QTest::mousePress(header, Qt::LeftButton, {}, edge);
    // The second move is measured from the press, not from the first move: the width ends at 32 +
    // 40 = 72, not at 32 + 20 + 40 = 92.
    QTest::mouseMove(header, edge + QPoint(20, 0));
    QTest::mouseMove(header, edge + QPoint(40, 0));
    QTest::mouseRelease(header, Qt::LeftButton, {}, edge + QPoint(40, 0));
    QCOMPARE(grid->columnWidth(1), 72);
    // The others keep the default width, and a press elsewhere still selects.
    QCOMPARE(grid->columnWidth(0), 32);
    QCOMPARE(grid->columnWidth(2), 32);
    // Asked for after the drag, because the wider column has pushed section 2 to the right, from
    // 64 to 104.
    const QPoint middle(grid->horizontalHeader()->sectionViewportPosition(2) + 16, edge.y());
    QTest::mouseMove(header, middle);
    QCOMPARE(header->cursor().shape(), Qt::PointingHandCursor);
    QTest::mouseClick(header, Qt::LeftButton, {}, middle);
    // Section 2 is grid column 4; a click on its fixed cell selects the five value cells below it,
    // from row 2 on.
    QCOMPARE(grid->selectedArea(), QRect(4, 2, 1, 5));
    QCOMPARE(grid->columnWidth(2), 32);
}

void TestStringGrid::doubleClickOnAnEdgeFitsTheColumn_data() {
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QString>("text");
    // The cells all lie in grid column 3, whose edge the test double-clicks. The last text is
    // shorter than the default width, so fitting has to give up spare room as well as add it.
    QTest::newRow("a long weight") << QPoint(3, 4) << "-2147483648";
    QTest::newRow("a long name") << QPoint(3, 0) << "Garmisch-Partenkirchen";
    QTest::newRow("short texts") << QPoint(3, 0) << "B";
}

void TestStringGrid::doubleClickOnAnEdgeFitsTheColumn() {
    QFETCH(QPoint, cell);
    QFETCH(QString, text);
    cells().setText(cell.x(), cell.y(), text);
    QWidget* header = grid->horizontalHeader()->viewport();
    QTest::mouseDClick(header, Qt::LeftButton, {}, edgeOf(1, 1));
    const int width = grid->columnWidth(1);
    const QFontMetrics metrics = grid->fontMetrics();
    // The text shows whole, with no more than a few pixels to spare.
    const int needed = metrics.horizontalAdvance(text);
    QVERIFY2(width > needed && width <= needed + 12, qPrintable(QString::number(width)));
    // Just a value cell has a rectangle in the viewport. FittedText() must give the text back
    // unshortened for the room inside the cell, taken as 4 pixels less than its width.
    if (cell.y() >= 2) {
        const QRect shown = grid->visualRect(grid->model()->index(cell.y() - 2, 1));
        QCOMPARE(FittedText(text, metrics, shown.width() - 4), text);
    }
    QCOMPARE(grid->columnWidth(0), 32);
}

void TestStringGrid::sizesAreExact() {
    QCOMPARE(grid->columnWidth(0), 32);
    QCOMPARE(grid->rowHeight(0), 16);
    // The headers hold the fixed cells: two rows of 16 pixels make 32 in height, two columns of 32
    // make 64 in width. The model counts value cells alone, so it reports 5 and not 7.
    QCOMPARE(grid->horizontalHeader()->height(), 32);
    QCOMPARE(grid->verticalHeader()->width(), 64);
    QCOMPARE(grid->model()->columnCount(), 5);
    QCOMPARE(grid->model()->rowCount(), 5);
    QCOMPARE(grid->cell(2, 0), QStringLiteral("A"));
    QCOMPARE(grid->cell(2, 2), QStringLiteral("0"));
}

void TestStringGrid::typingEditsACellAsTyped() {
    QVERIFY(FocusCell(grid, 3, 2));
    TypeKeys(" 12");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // Return commits once the event loop runs.
    QTRY_COMPARE(grid->cell(3, 2), QStringLiteral(" 12"));
    grid->setCurrentCell(4, 2);
    TypeKeys("abc");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTRY_COMPARE(grid->cell(4, 2), QStringLiteral("abc"));
    // The cell keeps its leading blank as text while the stored number is 12. Values lie row by
    // row without the fixed cells, so (3, 2) is at (2 - 2) * 5 + (3 - 2) = 1.
    QCOMPARE(cells().values()[1], 12);
}

void TestStringGrid::tabLeavesTheGrid() {
    QSignalSpy exited(grid, &StringGrid::exited);
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // Tab from the grid itself...
    QTest::keyClick(grid, Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    QCOMPARE(exited.count(), 1);
    // ...and from an open cell editor, whose text is kept before the notice.
    QVERIFY(FocusCell(grid, 2, 3));
    TypeKeys("7x");
    // Typing has opened an editor, so the focus is now in a child of the grid and the next Tab
    // starts from there.
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QString atTheNotice;
    // Reads the cell at the moment of the signal: a receiver must already find the edited text
    // there. It is connected after the first exit and so sees the second one.
    connect(grid, &StringGrid::exited, this, [&] { atTheNotice = grid->cell(2, 3); });
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());
    QCOMPARE(exited.count(), 2);
    QCOMPARE(atTheNotice, QStringLiteral("7x"));
    QCOMPARE(grid->cell(2, 3), QStringLiteral("7x"));
}

void TestStringGrid::focusInsideDoesNotCountAsLeaving() {
    QSignalSpy exited(grid, &StringGrid::exited);
    QVERIFY(FocusCell(grid, 2, 2));
    // Opening and closing the editor moves the focus between the grid and its own child, which
    // must not be reported as an exit.
    QTest::keyClick(grid, Qt::Key_F2);  // opens the cell editor inside the grid
    QVERIFY(qobject_cast<QLineEdit*>(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTest::keyClick(grid, Qt::Key_Down);
    QCOMPARE(grid->currentCell(), QPoint(2, 3));
    QCOMPARE(exited.count(), 0);
}

void TestStringGrid::anotherWindowDoesNotCountAsLeaving() {
    // A box over the window (a question, a message) takes the focus for a while; the
    // grid is left only for another control of its own window.
    QSignalSpy exited(grid, &StringGrid::exited);
    grid->setFocus();
    // Without a parent the line edit is a window of its own, standing in for a box.
    QLineEdit box;
    QVERIFY(ShowActive(&box));
    box.setFocus();
    QTRY_VERIFY(box.hasFocus());
    QCOMPARE(exited.count(), 0);
    QVERIFY(Activate(window));
    QTRY_VERIFY(grid->hasFocus());
    // Now the focus goes to a control of the same window, and this exit is the first one counted.
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(exited.count(), 1);
}

void TestStringGrid::bigGridScrollsToTheLastCell() {
    // The last node stands in column and row 9999 + 1 = 10000 of the grid, which is index 9998 in
    // the model.
    layOut(9999);
    cells().setText(10000, 10000, QStringLiteral("42"));
    QCOMPARE(grid->model()->rowCount(), 9999);
    grid->verticalScrollBar()->setValue(grid->verticalScrollBar()->maximum());
    grid->horizontalScrollBar()->setValue(grid->horizontalScrollBar()->maximum());
    // Lets pending scroll and layout work finish before the cell's place is asked for.
    QApplication::processEvents();
    const QModelIndex last = grid->model()->index(9998, 9998);
    const QRect rect = grid->visualRect(last);
    // The last cell must be wholly in view at the ends of both scroll bars, not cut off at an
    // edge.
    QVERIFY(grid->viewport()->rect().contains(rect));
    QCOMPARE(grid->cell(10000, 10000), QStringLiteral("42"));
    QCOMPARE(grid->cell(10000, 0), QStringLiteral("Knoten 9999"));
    QCOMPARE(grid->cell(1, 10000), QStringLiteral("9999"));
}

void TestStringGrid::longNamesEndInAnEllipsis() {
    // A name too long for its cell is drawn as its shortened form with "…" would be.
    const QString name = QStringLiteral("Hauptbahnhof");
    const int width = grid->defaultColWidth() - 4;
    const QString elided = grid->fontMetrics().elidedText(name, Qt::ElideRight, width);
    QVERIFY(elided.endsWith(u'…'));
    QHeaderView* header = grid->horizontalHeader();
    // Puts a text into the fixed cell above the first value column and takes a picture of just
    // that cell, so two texts can be compared by how they are drawn.
    const auto drawn = [&](const QString& text) {
        grid->setCell(2, 0, text);
        return header->grab(QRect(0, 0, grid->defaultColWidth(), grid->defaultRowHeight()))
            .toImage();
    };
    QCOMPARE(drawn(name), drawn(elided));
    // A different name must give a different picture; otherwise the comparison above would also
    // hold for a cell that draws nothing.
    QVERIFY(drawn(name) != drawn(QStringLiteral("B")));
}

void TestStringGrid::shortenedTextsShowWholeInATooltip_data() {
    // Cells are given in grid coordinates and cover the three areas that answer for tooltips: the
    // header above, the header at the left and the value cells.
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("tooltip");

    const QString longName = QStringLiteral("Hauptbahnhof Nord");
    QTest::newRow("name above a column") << QPoint(3, 0) << longName << true;
    QTest::newRow("name before a row") << QPoint(0, 3) << longName << true;
    QTest::newRow("name that fits") << QPoint(3, 0) << QStringLiteral("B") << false;
    QTest::newRow("long value") << QPoint(3, 3) << QStringLiteral("123456789012") << true;
    QTest::newRow("value that fits") << QPoint(3, 3) << QStringLiteral("42") << false;
    QTest::newRow("markup is shown as it is")
        << QPoint(3, 3) << QStringLiteral("<b>fett</b> & mehr") << true;
}

void TestStringGrid::shortenedTextsShowWholeInATooltip() {
    QFETCH(QPoint, cell);
    QFETCH(QString, text);
    QFETCH(bool, tooltip);
    // The tooltip is shared by the whole application, so one left from the row before could pass
    // for this one's. It may take a moment to disappear, hence the wait.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
    grid->setCell(cell.x(), cell.y(), text);

    // Where a user rests the mouse: the middle of the cell.
    const int colWidth = grid->defaultColWidth();
    const int rowHeight = grid->defaultRowHeight();
    QWidget* area = nullptr;
    QPoint pos;
    // Finds the widget that draws the cell and the cell's middle in that widget's coordinates.
    // With default sizes (3, 0) is in the upper header at x = 32 + 16 = 48, y = 8, and (0, 3) in
    // the left header at x = 16, y = 16 + 8 = 24.
    if (cell.y() < 2) {
        area = grid->horizontalHeader()->viewport();
        pos = {grid->horizontalHeader()->sectionViewportPosition(cell.x() - 2) + colWidth / 2,
               cell.y() * rowHeight + rowHeight / 2};
    } else if (cell.x() < 2) {
        area = grid->verticalHeader()->viewport();
        pos = {cell.x() * colWidth + colWidth / 2,
               grid->verticalHeader()->sectionViewportPosition(cell.y() - 2) + rowHeight / 2};
    } else {
        area = grid->viewport();
        pos = grid->visualRect(grid->model()->index(cell.y() - 2, cell.x() - 2)).center();
    }
    // Sends the event a resting mouse would cause, without waiting for the hover delay; it has
    // been handled when sendEvent() returns.
    QHelpEvent help(QEvent::ToolTip, pos, area->mapToGlobal(pos));
    QApplication::sendEvent(area, &help);
    if (tooltip) {
        QVERIFY(QToolTip::isVisible());
        QTextDocument shown;
        // Reads the tooltip as rich text and compares what a user would see. A text with tags
        // comes back whole only if its markup was escaped; otherwise "<b>" would be missing.
        shown.setHtml(QToolTip::text());
        QCOMPARE(shown.toPlainText(), text);
    } else {
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

void TestStringGrid::editsRepaintOnlyTheirCells_data() {
    // The value cells are columns and rows 2 to 6; keys are pressed on the selection,
    // the last ones while the model is watched.
    QTest::addColumn<QRect>("selected");
    QTest::addColumn<QString>("clipboard");
    QTest::addColumn<QList<QKeySequence>>("before");
    QTest::addColumn<QList<QKeySequence>>("keys");
    QTest::addColumn<QRect>("repainted");

    const QKeySequence paste(QKeySequence::Paste);
    const QKeySequence undo(QKeySequence::Undo);
    // Two rows of two cells: tabs part the columns and line ends the rows.
    const QString block = QStringLiteral("1\t2\n3\t4\n");
    QTest::newRow("a typed value")
        << QRect(3, 4, 1, 1) << QString() << QList<QKeySequence>()
        << QList<QKeySequence>{Qt::Key_4, Qt::Key_2, Qt::Key_Return} << QRect(3, 4, 1, 1);
    QTest::newRow("a pasted block") << QRect(3, 2, 1, 1) << block << QList<QKeySequence>()
                                    << QList<QKeySequence>{paste} << QRect(3, 2, 2, 2);
    // Column 6 is the last one, so the second column of the block has no place: of the 2 by 2
    // values just the cells (6, 5) and (6, 6) change.
    QTest::newRow("a pasted block at the edge")
        << QRect(6, 5, 1, 1) << block << QList<QKeySequence>() << QList<QKeySequence>{paste}
        << QRect(6, 5, 1, 2);
    // A single value fills the whole selection, here 3 columns by 2 rows, instead of changing one
    // cell.
    QTest::newRow("one value pasted over a selection")
        << QRect(2, 3, 3, 2) << QStringLiteral("9") << QList<QKeySequence>()
        << QList<QKeySequence>{paste} << QRect(2, 3, 3, 2);
    QTest::newRow("a cut") << QRect(4, 4, 2, 3) << QString() << QList<QKeySequence>()
                           << QList<QKeySequence>{QKeySequence::Cut} << QRect(4, 4, 2, 3);
    QTest::newRow("a delete") << QRect(2, 6, 5, 1) << QString() << QList<QKeySequence>()
                              << QList<QKeySequence>{Qt::Key_Delete} << QRect(2, 6, 5, 1);
    // The paste happens before the model is watched, so the notices collected belong to the undo
    // alone.
    QTest::newRow("an undone paste") << QRect(4, 3, 1, 1) << block << QList<QKeySequence>{paste}
                                     << QList<QKeySequence>{undo} << QRect(4, 3, 2, 2);
    QTest::newRow("a redone paste")
        << QRect(4, 3, 1, 1) << block << QList<QKeySequence>{paste, undo}
        << QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::Key_Y)} << QRect(4, 3, 2, 2);
}

void TestStringGrid::editsRepaintOnlyTheirCells() {
    QFETCH(QRect, selected);
    QFETCH(QString, clipboard);
    QFETCH(QList<QKeySequence>, before);
    QFETCH(QList<QKeySequence>, keys);
    QFETCH(QRect, repainted);
    QGuiApplication::clipboard()->setText(clipboard);
    grid->setFocus();
    grid->selectArea(selected);
    for (const QKeySequence& key : before) QTest::keySequence(grid, key);

    // Starts empty and grows to the bounding rectangle of all the notices. A notice for any cell
    // outside the expected area makes it too large.
    QRect changed;  // model coordinates
    connect(grid->model(), &QAbstractItemModel::dataChanged, this,
            [&](const QModelIndex& topLeft, const QModelIndex& bottomRight) {
                // The corners are inclusive and the column is x, so one cell gives a rectangle of
                // 1 by 1.
                changed |= QRect(QPoint(topLeft.column(), topLeft.row()),
                                 QPoint(bottomRight.column(), bottomRight.row()));
            });
    for (const QKeySequence& key : keys) PressKeys(key);
    QApplication::processEvents();  // a cell editor commits after its Enter
    // The lambda refers to the local rectangle, so it is taken off before the function ends.
    disconnect(grid->model(), &QAbstractItemModel::dataChanged, this, nullptr);
    // Adds the two fixed columns and rows back: model cell (1, 2), as column and row, becomes (3,
    // 4) of the grid.
    QCOMPARE(changed.translated(2, 2), repainted);
}

QImage TestStringGrid::shown(int col, int row) const {
    const QRect rect = grid->visualRect(grid->model()->index(row - 2, col - 2));
    // Grabbing draws the cell as it stands now, with its selection or mark, so equal pictures mean
    // an equal look.
    return grid->viewport()->grab(rect).toImage();
}

void TestStringGrid::numberCells() {
    for (int row = 2; row < cells().rowCount(); ++row)
        for (int col = 2; col < cells().colCount(); ++col)
            cells().setTextQuietly(col, row, QString::number(10 * row + col));
    cells().notifyValuesChanged();
}

namespace {

// The actions after which a mark must be gone; theMarkEnds() carries out one of them for each data
// row.
enum class MarkEnding {
    ClickOnCell,
    Arrow,
    ShiftArrow,
    ClickOnColumn,
    ClickOnRow,
    NewSize,
    ChangedCells,
    ShownAnew
};

// Cells here and there, as a path through the five nodes marks them; their bounding
// rectangle holds unmarked cells such as (3, 3) and (5, 4).
const std::vector<QPoint> kScattered{{4, 3}, {6, 5}, {2, 6}};

}  // namespace

// Lets a test data column carry the enum as a QVariant. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(MarkEnding)

void TestStringGrid::markingShowsTheFirstCell() {
    layOut(60);
    grid->setFocus();
    // Out of order and with (50, 40) given twice, to show what the grid makes of such a list.
    const std::vector<QPoint> marked{{50, 40}, {20, 50}, {40, 20}, {50, 40}};
    grid->markCells(marked);
    // The mark holds each cell once, sorted by row and then by column: rows 20, 40, 50.
    QCOMPARE(grid->markedCells().cells(), (std::vector<QPoint>{{40, 20}, {50, 40}, {20, 50}}));
    // The current cell is the first one as given, not the first in sorted order, which would be
    // (40, 20).
    QCOMPARE(grid->currentCell(), QPoint(50, 40));
    QCOMPARE(grid->selectedArea(), QRect(50, 40, 1, 1));
    // In the middle third of the view (the grid scrolls by whole cells), not at an
    // edge.
    const QRect first = grid->visualRect(grid->model()->index(40 - 2, 50 - 2));
    const QRect view = grid->viewport()->rect();
    // Less than a sixth of the view away from its centre on either side, which together is the
    // middle third.
    QVERIFY(qAbs(first.center().x() - view.center().x()) < view.width() / 6);
    QVERIFY(qAbs(first.center().y() - view.center().y()) < view.height() / 6);
    // Told once by the number of cells, none of them listed.
    auto* told = window->findChild<QWidget*>(QStringLiteral("Announcement"));
    QVERIFY(told);
    QCOMPARE(told->accessibleName(), QStringLiteral("3 Zellen markiert"));
    // The mark is not a selection to a screen reader's table interface: that reports the current
    // cell alone.
    QCOMPARE(QAccessible::queryAccessibleInterface(grid)->tableInterface()->selectedCellCount(), 1);
}

void TestStringGrid::markedCellsLookSelected() {
    grid->setFocus();
    grid->selectArea(QRect(3, 2, 3, 1));
    // All value cells hold "0" here, so the pictures differ in the look of the cell and not in its
    // text. (4, 2) lies inside the selection, (5, 4) outside it.
    const QImage selected = shown(4, 2);
    const QImage plain = shown(5, 4);
    QVERIFY(selected != plain);

    grid->markCells(kScattered);
    QApplication::processEvents();
    // Neither of these two is the first marked cell, which becomes the current one, so their look
    // comes from the mark itself.
    QCOMPARE(shown(6, 5), selected);
    QCOMPARE(shown(2, 6), selected);
    QCOMPARE(shown(5, 4), plain);
    // This cell was selected before; marking has replaced the earlier selection.
    QCOMPARE(shown(4, 2), plain);
}

void TestStringGrid::theMarkEnds_data() {
    QTest::addColumn<MarkEnding>("ending");
    QTest::newRow("a click on another cell") << MarkEnding::ClickOnCell;
    QTest::newRow("an arrow key") << MarkEnding::Arrow;
    QTest::newRow("Shift and an arrow key") << MarkEnding::ShiftArrow;
    QTest::newRow("a click on a column's fixed cell") << MarkEnding::ClickOnColumn;
    QTest::newRow("a click on a row's fixed cell") << MarkEnding::ClickOnRow;
    QTest::newRow("a new size of the grid") << MarkEnding::NewSize;
    // Other cells may then stand where the marked ones were.
    QTest::newRow("a command that changes cells") << MarkEnding::ChangedCells;
    QTest::newRow("the cells shown anew") << MarkEnding::ShownAnew;
}

void TestStringGrid::theMarkEnds() {
    QFETCH(MarkEnding, ending);
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // Taken before marking from a cell that holds "0" like the others, as the plain look to
    // compare with at the end.
    const QImage plain = shown(2, 5);
    grid->markCells(kScattered);
    QApplication::processEvents();
    // Makes sure the mark shows at all; without it the last comparison would prove nothing.
    QVERIFY(shown(6, 5) != plain);
    QHeaderView* top = grid->horizontalHeader();
    QHeaderView* left = grid->verticalHeader();
    switch (ending) {
        case MarkEnding::ClickOnCell:
            // Model index (0, 0) is grid cell (2, 2), which is not marked.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                              grid->visualRect(grid->model()->index(0, 0)).center());
            break;
        case MarkEnding::Arrow:
            QTest::keyClick(grid, Qt::Key_Down);
            break;
        case MarkEnding::ShiftArrow:
            QTest::keyClick(grid, Qt::Key_Right, Qt::ShiftModifier);
            break;
        case MarkEnding::ClickOnColumn:
            QTest::mouseClick(top->viewport(), Qt::LeftButton, {},
                              {top->sectionViewportPosition(1) + 10, 20});
            break;
        case MarkEnding::ClickOnRow:
            QTest::mouseClick(left->viewport(), Qt::LeftButton, {},
                              {40, left->sectionViewportPosition(0) + 8});
            break;
        case MarkEnding::NewSize:
            layOut(6);
            break;
        case MarkEnding::ChangedCells: {
            // Covers (2, 2) to (3, 3), none of which is marked: a command ends the mark even if it
            // leaves the marked cells alone. Their texts stay "0", so the pictures can still be
            // compared.
            const QRect block(2, 2, 2, 2);
            // The area is saved while the change object is being built, before the function that
            // fills it runs, so the saved block holds the old values.
            grid->changeCells(QStringLiteral("Befehl"),
                              std::make_unique<BlockChange>(SavedArea(cells().saveBlock(block))),
                              [&] { cells().fill(block, u"1"); });
            break;
        }
        case MarkEnding::ShownAnew:
            // The values are zero already; the notice by itself has to end the mark.
            cells().zeroValues();
            cells().notifyValuesChanged();
            break;
    }
    QVERIFY(grid->markedCells().isEmpty());
    QApplication::processEvents();
    QCOMPARE(shown(6, 5), plain);
}

void TestStringGrid::deleteClearsTheMarkedCells_data() {
    QTest::addColumn<bool>("undirected");
    QTest::addColumn<std::vector<QPoint>>("cleared");
    QTest::newRow("the marked cells") << false << kScattered;
    std::vector<QPoint> mirrored = kScattered;
    // Swaps column and row, so (4, 3) adds (3, 4), (6, 5) adds (5, 6) and (2, 6) adds (6, 2): six
    // cells in all, none of them twice.
    for (const QPoint& cell : kScattered) mirrored.push_back(cell.transposed());
    QTest::newRow("and their mirrors in undirected editing") << true << mirrored;
}

void TestStringGrid::deleteClearsTheMarkedCells() {
    QFETCH(bool, undirected);
    QFETCH(std::vector<QPoint>, cleared);
    // No cell holds "0" after this, so a "0" found later can only come from the deletion.
    numberCells();
    // A text as typed comes back as it was.
    cells().setText(6, 5, QStringLiteral("007"));
    const auto texts = [this] {
        QStringList all;
        for (int row = 2; row < 7; ++row)
            for (int col = 2; col < 7; ++col) all << grid->cell(col, row);
        return all;
    };
    const QStringList before = texts();
    grid->setUndirected(undirected);
    grid->setFocus();
    grid->markCells(kScattered);
    QTest::keyClick(grid, Qt::Key_Delete);
    for (int row = 2; row < 7; ++row)
        for (int col = 2; col < 7; ++col) {
            const bool gone =
                std::find(cleared.begin(), cleared.end(), QPoint(col, row)) != cleared.end();
            QCOMPARE(grid->cell(col, row),
                     gone ? QStringLiteral("0") : before[(row - 2) * 5 + col - 2]);
        }
    QTest::keySequence(grid, QKeySequence::Undo);
    QCOMPARE(texts(), before);
    // One undo takes back the whole deletion, mirrors included, and leaves no further step on the
    // stack.
    QCOMPARE(grid->undoStack().index(), 0);
    // The cells given back are still marked, to be cleared again.
    QCOMPARE(grid->markedCells().size(), kScattered.size());
}

void TestStringGrid::rectangleCommandsRefuseAMark_data() {
    QTest::addColumn<std::vector<QPoint>>("marked");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("clipboard");  // afterwards
    QTest::addColumn<QString>("cells");      // (4, 3) and (5, 3) afterwards
    const QKeySequence copy(QKeySequence::Copy), cut(QKeySequence::Cut), paste(QKeySequence::Paste);
    const QString clip = QStringLiteral("9\t8");
    // The texts numberCells() gives these two cells: 10 * 3 + 4 = 34 and 10 * 3 + 5 = 35. A
    // refused command must leave them so, and the clipboard as well.
    const QString cells = QStringLiteral("34 35");
    QTest::newRow("copying cells here and there") << kScattered << copy << true << clip << cells;
    QTest::newRow("cutting them") << kScattered << cut << true << clip << cells;
    QTest::newRow("pasting over them") << kScattered << paste << true << clip << cells;
    // One marked cell is the selected rectangle.
    const std::vector<QPoint> one{{4, 3}};
    // A copied cell is put on the clipboard with a line end after it, even if it is the only one.
    QTest::newRow("copying one marked cell")
        << one << copy << false << QStringLiteral("34\n") << cells;
    QTest::newRow("cutting one marked cell")
        << one << cut << false << QStringLiteral("34\n") << QStringLiteral("0 35");
    // The clipboard holds two values side by side, so the paste starts at the marked cell and also
    // changes (5, 3) to its right.
    QTest::newRow("pasting over one marked cell")
        << one << paste << false << clip << QStringLiteral("9 8");
}

void TestStringGrid::rectangleCommandsRefuseAMark() {
    QFETCH(std::vector<QPoint>, marked);
    QFETCH(QKeySequence, key);
    QFETCH(bool, refused);
    QFETCH(QString, clipboard);
    QFETCH(QString, cells);
    numberCells();
    QGuiApplication::clipboard()->setText(QStringLiteral("9\t8"));
    grid->setFocus();
    grid->markCells(marked);
    // Set up before the key is pressed, so that a refusal is recorded here.
    BoxRecorder boxes;
    QTest::keySequence(grid, key);
    const QString message = QStringLiteral(
        "Verstreut markierte Zellen lassen sich nicht kopieren, ausschneiden oder einfügen.");
    // Just the refused commands may show a box; a list of one marked cell must pass without a
    // message.
    QCOMPARE(boxes.texts(), refused ? QStringList{message} : QStringList());
    QCOMPARE(QGuiApplication::clipboard()->text(), clipboard);
    QCOMPARE(grid->cell(4, 3) + u' ' + grid->cell(5, 3), cells);
}

QTEST_MAIN(TestStringGrid)
#include "tst_stringgrid.moc"
