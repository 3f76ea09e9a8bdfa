/*
 * Drives the program's matrix grid and its names list with simulated keys, clicks and clipboard
 * texts, then compares the cells, the undo history and the recorded message boxes with what is
 * expected. Qt Test calls init() before and cleanup() after each test function and each of its
 * data rows, so a test starts from a fresh program with a 5 x 5 matrix of zeros. Cells are
 * addressed as (column, row). In the matrix grid, columns and rows 0 and 1 hold the node names and
 * numbers, so node n has its values in column and row n + 1. In the names list the names stand in
 * column 1, and node n is in row n. Large matrices are used where a step has to exceed the memory
 * the history may hold.
 */
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include "CellTexts.h"
#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "document/changes/BlockChange.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "toolkit/GridHistory.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// Editing in the grids as in a spreadsheet: the clipboard, the undo history and its
// memory bound, and the keys that move and edit.
class TestGridEditing : public QObject {
    Q_OBJECT
private slots:
    // Qt Test finds these slots by name: init and cleanup frame the tests, and a slot ending in
    // _data fills the table for the slot of the same name without the ending. A renamed test
    // therefore needs its _data slot renamed with it, or QFETCH finds no data.
    void init();
    void cleanup();
    void copiesTheSelectedRange();
    void copiesWholeColumnsWithTheirHeaders();
    void pastedOddTextsAreRepairedOnLeaving();
    void pasteIsClippedToTheValueCells();
    void oneValueFillsTheSelection();
    void contextMenuOffersTheCommands();
    void menuCommandsDoWhatTheirKeysDo_data();
    void menuCommandsDoWhatTheirKeysDo();
    void namesListPastesClearsAndUndoes();
    void undoAndRedoEveryStep_data();
    void undoAndRedoEveryStep();
    void resetAndImportCanBeUndone();
    void resetTooLargeToUndoAsksWhenNotExported_data();
    void resetTooLargeToUndoAsksWhenNotExported();
    void undoneImportTooLargeToKeepCannotBeRedone();
    void nodesInsertedAndDeletedByKey_data();
    void nodesInsertedAndDeletedByKey();
    void nodeCountStaysInRange();
    void undirectedEditingWritesTheMirror_data();
    void undirectedEditingWritesTheMirror();
    void undirectedModeShowsInTheMenu();
    void symmetrizeAsksBeforeOverwriting();
    void transposeSwapsAndUndoes();
    void tooLargeStepAsksFirst();
    void fewCellsOfAHugeAreaAreOneStep_data();
    void fewCellsOfAHugeAreaAreOneStep();
    void historyDropsTheOldestSteps();
    void keysMoveTheCurrentCell_data();
    void keysMoveTheCurrentCell();
    void keysEditTheCurrentCell_data();
    void keysEditTheCurrentCell();
    void textsOfAnyLengthSurviveEditing();
    void goToNode_data();
    void goToNode();
    void nextWeightWalksTheNonZeroCells();

private:
    // Both accessors read w at the moment of the call, so they follow a restart of the program as
    // soon as w has been fetched again. A StringGrid pointer kept across a restart would not.
    StringGrid* grid() const { return w->SGMatrix; }
    StringGrid* namesGrid() const { return w->NamenFrame1->SGNamen; }
    // Every value cell's text, row after row.
    QStringList values() const;
    // Gives the grid the keyboard focus and makes (col, row) current. Needed before keys()
    // whenever a click or another field has taken the focus away.
    void focusGrid(StringGrid* grid, int col, int row);
    // Types text into the current cell and commits it with Enter.
    void typeLine(const QString& text);
    // Sends the shortcut without naming a target widget, unlike the QTest::keyClick calls, which
    // name their grid. Tests therefore put the focus on the grid first.
    void keys(const QKeySequence& sequence);
    // Chooses the context menu's item of that text, which must be offered.
    [[nodiscard]] bool chooseFromMenu(const QString& item);

    // Starts and stops the program for the tests. The tests use relative paths such as
    // "Data/m.txt" and rely on the scratch directory for them.
    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    // Not owned. Set from program in init(), and to be set again after a further program.start(),
    // as menuCommandsDoWhatTheirKeysDo() does.
    TKantrel* w = nullptr;
    // Not owned, and renewed together with w. Records the boxes the program shows; a test sets
    // answer for questions and inputs for input boxes before the action that brings them up.
    BoxRecorder* boxes = nullptr;
};

// The clipboard belongs to the application and not to the program under test, so a text left by an
// earlier test would still be there after the restart. It is cleared here for that reason.
void TestGridEditing::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
    QGuiApplication::clipboard()->clear();
}

void TestGridEditing::cleanup() {
    program.stop();
}

// With 5 nodes the list has 25 entries, and cell (col, row) is at (row - 2) * 5 + (col - 2). Cell
// (5, 6), for example, is entry 4 * 5 + 3 = 23.
QStringList TestGridEditing::values() const {
    return CellTexts(grid()->cells(), grid()->cells().valueArea());
}

void TestGridEditing::focusGrid(StringGrid* target, int col, int row) {
    target->setFocus();
    target->setCurrentCell(col, row);
}

// Enter also moves the current cell down one row, so calls in succession fill a column from top to
// bottom.
void TestGridEditing::typeLine(const QString& text) {
    TypeKeys(text);
    PressKey(Qt::Key_Return);
    QTest::qWait(0);  // the editor commits after the key
}

void TestGridEditing::keys(const QKeySequence& sequence) {
    PressKeys(sequence);
}

// Works on the matrix grid, not on the names list. The result has to be checked, since an item
// that is not offered leaves the grid unchanged and a later comparison might not show it.
bool TestGridEditing::chooseFromMenu(const QString& item) {
    return ChooseFromGridMenu(grid(), item);
}

// The copied text is the cells' own text, not a normalised number: the blank in " 12", the "$1F"
// and the non-number "abc" come out as entered. Columns are parted by tabs, and each row, the last
// one too, ends with a newline.
void TestGridEditing::copiesTheSelectedRange() {
    focusGrid(grid(), 3, 2);
    typeLine(QStringLiteral(" 12"));  // into (3, 2), then (3, 3)
    typeLine(QStringLiteral("$1F"));
    grid()->setCell(4, 2, QStringLiteral("abc"));
    grid()->setCell(4, 3, QStringLiteral("-5"));
    grid()->setCurrentCell(3, 2);
    // Extends the selection from (3, 2) by one column and two rows, to columns 3 to 4 and rows 2
    // to 4. The last row was not written and gives the "0\t0" at the end.
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" 12\tabc\n$1F\t-5\n0\t0\n"));
    QVERIFY(boxes->boxes.empty());
}

// Selecting through a header adds the header cells to the copy, so a pasted column or row keeps
// its name and number. Selecting cells does not add them.
void TestGridEditing::copiesWholeColumnsWithTheirHeaders() {
    grid()->setCell(3, 4, QStringLiteral("7"));
    QHeaderView* header = grid()->horizontalHeader();
    // A click on node 2's name selects its column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, 5));
    keys(QKeySequence::Copy);
    // The name B and the number 2 come first, then the five values. The 7 set at (3, 4) is the
    // third of them, since the values start in row 2.
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("B\n2\n0\n0\n7\n0\n0\n"));

    // Node 3's row through its number, then everything through the corner.
    QHeaderView* rows = grid()->verticalHeader();
    // The row header shows name and number side by side; x = 40 is meant to hit the number.
    // Section 2 is node 3, as sections count the nodes from 0.
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(40, rows->sectionViewportPosition(2) + 5));
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C\t3\t0\t7\t0\t0\t0\n"));
    // The corner button is a child widget of the table with no accessor used here, so it is looked
    // up by position. If the lookup gave the viewport instead, the click would select a cell
    // rather than everything.
    QWidget* corner = grid()->childAt(10, 10);
    QVERIFY(corner && corner != grid()->viewport());
    QTest::mouseClick(corner, Qt::LeftButton, {}, QPoint(10, 10));
    keys(QKeySequence::Copy);
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    // Two header rows and five value rows make 7 lines; the eighth entry is the empty string that
    // split() gives after the last newline.
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("\t\tA\tB\tC\tD\tE"));
    QCOMPARE(lines[4], QStringLiteral("C\t3\t0\t7\t0\t0\t0"));

    // A selection made in the cells copies just the cells.
    QVERIFY(FocusCell(grid(), 3, 4));
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7\n"));
}

// A paste takes texts that are no integers without complaint. They are replaced by 0 when the
// focus leaves the grid, with a single message however many there are, here two.
void TestGridEditing::pastedOddTextsAreRepairedOnLeaving() {
    // Windows line ends: the \r must not end up in the last cell of a row, which the comparison of
    // (5, 4) with "foo" would show.
    QGuiApplication::clipboard()->setText(QStringLiteral("1\tx\t 3\r\n$A\t-5\tfoo\r\n"));
    focusGrid(grid(), 3, 3);
    keys(QKeySequence::Paste);
    QCOMPARE(grid()->cell(3, 3), QStringLiteral("1"));
    QCOMPARE(grid()->cell(4, 3), QStringLiteral("x"));
    QCOMPARE(grid()->cell(5, 3), QStringLiteral(" 3"));
    QCOMPARE(grid()->cell(3, 4), QStringLiteral("$A"));
    QCOMPARE(grid()->cell(5, 4), QStringLiteral("foo"));
    // After a paste the pasted block is selected: 3 columns and 2 rows from (3, 3). Other tests
    // build on this, such as the Delete after the paste in the names list.
    QCOMPARE(grid()->selectedArea(), QRect(3, 3, 3, 2));
    QVERIFY(boxes->boxes.empty());

    // Clicking the file name field takes the focus from the grid, and that sets off the check of
    // the cells.
    Click(w->EDatei);
    QCOMPARE(boxes->texts(), {QStringLiteral("Bitte nur Integer-Zahlen in die Matrix eintragen!")});
    QCOMPARE(grid()->cell(4, 3), QStringLiteral("0"));
    QCOMPARE(grid()->cell(5, 4), QStringLiteral("0"));
    // " 3" and "$A" count as integers and keep their spelling. The repair touches just the cells
    // whose text is no number.
    QCOMPARE(grid()->cell(5, 3), QStringLiteral(" 3"));
    QCOMPARE(grid()->cell(3, 4), QStringLiteral("$A"));

    // The repair and the paste are undone one after the other.
    grid()->setFocus();
    keys(QKeySequence::Undo);
    QCOMPARE(grid()->cell(4, 3), QStringLiteral("x"));
    QCOMPARE(grid()->cell(5, 4), QStringLiteral("foo"));
    keys(QKeySequence::Undo);
    QCOMPARE(values(), QStringList(25, QStringLiteral("0")));
}

// Pasting 3 x 2 texts at (5, 6) leaves room for two columns and one row. So "1" and "2" arrive in
// (5, 6) and (6, 6), entries 23 and 24 of values(), and "3" and the second line are dropped.
void TestGridEditing::pasteIsClippedToTheValueCells() {
    QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3\n4\t5\t6\n"));
    focusGrid(grid(), 5, 6);
    keys(QKeySequence::Paste);
    QStringList expected(25, QStringLiteral("0"));
    expected[23] = QStringLiteral("1");
    expected[24] = QStringLiteral("2");
    QCOMPARE(values(), expected);
    QCOMPARE(grid()->cell(5, 1), QStringLiteral("4"));  // the number headers stay
    keys(QKeySequence::Undo);
    QCOMPARE(values(), QStringList(25, QStringLiteral("0")));
}

// A clipboard holding one value is spread over the whole selection instead of filling one cell.
// The newline after "9" does not make it a second row.
void TestGridEditing::oneValueFillsTheSelection() {
    QGuiApplication::clipboard()->setText(QStringLiteral("9\n"));
    focusGrid(grid(), 2, 2);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    keys(QKeySequence::Paste);
    QStringList expected(25, QStringLiteral("0"));
    // The selection covers columns 2 to 3 and rows 2 to 3. In a list of five values a row these
    // are entries 0 and 1 of the first row and 5 and 6 of the second.
    for (const int i : {0, 1, 5, 6}) expected[i] = QStringLiteral("9");
    QCOMPARE(values(), expected);
}

void TestGridEditing::contextMenuOffersTheCommands() {
    QGuiApplication::clipboard()->setText(QStringLiteral("5"));
    focusGrid(grid(), 3, 3);
    QStringList offered;
    // What the timer finds is checked once the menu is closed: a check that failed
    // in the timer would end only the timer's call, with the menu still open.
    bool menuShown = false;
    // Kept apart from menuShown, so that a failure tells whether the menu did not open or the item
    // was not in it.
    bool pasteOffered = false;
    // Sending the context menu event does not return until the menu is closed. The timer has to be
    // set before that, so that its call runs while the menu is open, reads the items, triggers the
    // paste and closes the menu again.
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menuShown = menu != nullptr;
        if (!menu) return;
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            // Items that cannot be chosen are marked " (aus)", so one comparison of the list
            // checks texts, order and state together.
            offered << action->text() + (action->isEnabled() ? "" : " (aus)");
            if (action->text().startsWith(QStringLiteral("Einfügen"))) paste = action;
        }
        pasteOffered = paste != nullptr;
        if (paste) paste->trigger();
        menu->close();
    });
    // The model counts value cells from 0 with the row first, so index (1, 1) is cell (3, 3), the
    // one that has the focus and receives the paste.
    const QPoint at = grid()->visualRect(grid()->model()->index(1, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid()->viewport(), &event);
    QVERIFY(menuShown);
    QVERIFY(pasteOffered);
    // Taken out of the list before the comparison, so the item must be there but its place in the
    // menu is not checked.
    QVERIFY(offered.removeOne(QStringLiteral("Hilfe\tF1")));
    // Nothing has been edited in the fresh program yet, so undo and redo are the two items that
    // are off.
    QCOMPARE(
        offered,
        (QStringList{
            "Rückgängig\tStrg+Z (aus)", "Wiederholen\tStrg+Y (aus)", "Ausschneiden\tStrg+X",
            "Kopieren\tStrg+C", "Einfügen\tStrg+V", "Löschen\tEntf", "Gehe zu Knoten…\tStrg+G",
            "Nächster Eintrag\tF3", "Graph anzeigen\tStrg+Umschalt+G", "Knoten einfügen\tStrg++",
            "Knoten löschen\tStrg+-", "Ungerichtet bearbeiten\tStrg+U", "Symmetrisch machen",
            "Transponieren", "Knoten ordnen nach", "Exportieren nach…", "Importieren aus…"}));
    QCOMPARE(grid()->cell(3, 3), QStringLiteral("5"));
    QVERIFY(grid()->undoStack().canUndo());
}

// What outcome() does ahead of the command under test. Undo needs a step that was done, redo one
// that was undone; the other commands need neither.
enum class Before { Nothing, Delete, DeleteUndone };
Q_DECLARE_METATYPE(Before)

void TestGridEditing::menuCommandsDoWhatTheirKeysDo_data() {
    QTest::addColumn<QString>("item");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<Before>("before");  // what was done before the command

    QTest::newRow("undo") << "Rückgängig\tStrg+Z" << QKeySequence(QKeySequence::Undo)
                          << Before::Delete;
    QTest::newRow("redo") << "Wiederholen\tStrg+Y" << QKeySequence(Qt::CTRL | Qt::Key_Y)
                          << Before::DeleteUndone;
    QTest::newRow("cut") << "Ausschneiden\tStrg+X" << QKeySequence(QKeySequence::Cut)
                         << Before::Nothing;
    QTest::newRow("copy") << "Kopieren\tStrg+C" << QKeySequence(QKeySequence::Copy)
                          << Before::Nothing;
    QTest::newRow("paste") << "Einfügen\tStrg+V" << QKeySequence(QKeySequence::Paste)
                           << Before::Nothing;
    QTest::newRow("delete") << "Löschen\tEntf" << QKeySequence(Qt::Key_Delete) << Before::Nothing;
}

// Runs the command from the menu and then, in a fresh program with the same cells, through its
// key. The two end states must be equal, so the expected result of a command need not be spelled
// out here.
void TestGridEditing::menuCommandsDoWhatTheirKeysDo() {
    QFETCH(QString, item);
    QFETCH(QKeySequence, key);
    QFETCH(Before, before);
    // The cells, the clipboard, the history and the selection.
    const auto state = [this] {
        return QStringList{values().join(u'|'), QGuiApplication::clipboard()->text(),
                           QString::number(grid()->undoStack().index()),
                           QString::number(grid()->undoStack().count()),
                           QVariant(grid()->selectedArea()).toString()};
    };
    // Prepares the same cells, selection and clipboard each time, runs the command and returns the
    // state after it. An empty list means that the item was not offered or that nothing changed,
    // which keeps two commands without effect from passing as equal.
    const auto outcome = [&](bool fromMenu) {
        grid()->setCell(2, 2, QStringLiteral("007"));
        grid()->setCell(3, 2, QStringLiteral("x"));
        grid()->setCell(2, 3, QStringLiteral("-4"));
        focusGrid(grid(), 3, 3);
        // Selects the block of columns 2 to 3 and rows 2 to 3 starting from its lower right
        // corner, the reverse of the order used in undoAndRedoEveryStep().
        QTest::keyClick(grid(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(grid(), Qt::Key_Up, Qt::ShiftModifier);
        // Must differ from the text of the selected cells, "007\tx\n-4\t0\n", or copying them
        // would leave the state unchanged and count as no effect.
        QGuiApplication::clipboard()->setText(QStringLiteral("5\t$10\n\t6\n"));
        if (before != Before::Nothing) keys(QKeySequence(Qt::Key_Delete));
        if (before == Before::DeleteUndone) keys(QKeySequence::Undo);
        // Taken after the delete and undo, so that their effect is not mistaken for that of the
        // command.
        const QStringList start = state();
        if (!fromMenu)
            keys(key);
        else if (!chooseFromMenu(item))
            return QStringList();
        const QStringList end = state();
        if (end == start) qWarning("%s changed nothing", qPrintable(item));
        return end == start ? QStringList() : end;
    };
    const QStringList fromMenu = outcome(true);
    QVERIFY(!fromMenu.isEmpty());
    // The same once more through the key, in a program started afresh.
    QVERIFY(program.start());
    // The restart replaces the window and the recorder. The lambdas reach the grid through this,
    // so setting the members is enough for them to work on the new program.
    w = program.window();
    boxes = program.boxes();
    QCOMPARE(outcome(false), fromMenu);
}

// The names list shares clipboard, delete and undo with the matrix grid but clears a cell to an
// empty text, not to "0", and keeps a history of its own.
void TestGridEditing::namesListPastesClearsAndUndoes() {
    Click(w->BKnotenUmbenennen);
    // A column of names from a spreadsheet; the second column has no place here.
    QGuiApplication::clipboard()->setText(QStringLiteral("Bonn\tx\nKöln; Süd\ty\n"));
    focusGrid(namesGrid(), 1, 2);
    keys(QKeySequence::Paste);
    QCOMPARE(namesGrid()->cell(1, 2), QStringLiteral("Bonn"));
    // The semicolon and the blank belong to the name. Cells are parted by tabs and line ends, and
    // nothing else may split them.
    QCOMPARE(namesGrid()->cell(1, 3), QStringLiteral("Köln; Süd"));
    QCOMPARE(namesGrid()->cell(0, 2), QStringLiteral("2"));
    QTest::keyClick(namesGrid(), Qt::Key_Delete);  // the selection is the pasted block
    QCOMPARE(namesGrid()->cell(1, 2), QString());
    QCOMPARE(namesGrid()->cell(1, 3), QString());
    keys(QKeySequence::Undo);
    QCOMPARE(namesGrid()->cell(1, 3), QStringLiteral("Köln; Süd"));
    // The first undo took back the delete and this one takes back the paste, which leaves the
    // default name B of node 2.
    keys(QKeySequence::Undo);
    QCOMPARE(namesGrid()->cell(1, 2), QStringLiteral("B"));
    QVERIFY(namesGrid()->undoStack().canRedo());
    // Closing the panel discards the edits, and with them their history.
    Click(w->BKnotenUmbenennen);
    // The same button opens the panel again. The reopened list must start with an empty history,
    // since the old steps would refer to edits that are no longer there.
    Click(w->BKnotenUmbenennen);
    QCOMPARE(namesGrid()->undoStack().count(), 0);
    // Edits in the list do not reach the matrix grid by themselves. They do so through the OK
    // button, as textsOfAnyLengthSurviveEditing() shows.
    QCOMPARE(grid()->cell(3, 0), QStringLiteral("B"));
}

// The kinds of change undoAndRedoEveryStep() makes. Repair is the replacement of texts that are no
// integers when the grid loses the focus.
enum class Step { Edit, Paste, Cut, Delete, Repair };
Q_DECLARE_METATYPE(Step)

void TestGridEditing::undoAndRedoEveryStep_data() {
    QTest::addColumn<Step>("step");
    QTest::newRow("edit") << Step::Edit;
    QTest::newRow("paste") << Step::Paste;
    QTest::newRow("cut") << Step::Cut;
    QTest::newRow("delete") << Step::Delete;
    QTest::newRow("repair") << Step::Repair;
}

// Whatever the kind of change, it must be a single undo step that restores the texts exactly, odd
// ones such as "007" and "x" included, and it must be possible to redo it through both shortcuts.
void TestGridEditing::undoAndRedoEveryStep() {
    QFETCH(Step, step);
    // setCell() writes past the history, so these three texts leave no step behind and the count
    // after the change is 1.
    grid()->setCell(2, 2, QStringLiteral("007"));
    grid()->setCell(3, 2, QStringLiteral("x"));
    grid()->setCell(2, 3, QStringLiteral("-4"));
    focusGrid(grid(), 2, 2);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    const QStringList before = values();
    QGuiApplication::clipboard()->setText(QStringLiteral("5\t$10\n\t6\n"));

    switch (step) {
        case Step::Edit:
            typeLine(QStringLiteral("42"));
            break;
        case Step::Paste:
            keys(QKeySequence::Paste);
            break;
        case Step::Cut:
            keys(QKeySequence::Cut);
            QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("007\tx\n-4\t0\n"));
            break;
        case Step::Delete:
            QTest::keyClick(grid(), Qt::Key_Delete);
            break;
        case Step::Repair:
            Click(w->EDatei);
            QCOMPARE(boxes->boxes.size(), std::size_t(1));
            // The click moved the focus to the file name field; without this the undo and redo
            // keys below would not go to the grid.
            grid()->setFocus();
            break;
    }
    const QStringList after = values();
    // Without this check a step that did nothing would pass, as before and after would be the
    // same.
    QVERIFY(after != before);
    QCOMPARE(grid()->undoStack().count(), 1);

    keys(QKeySequence::Undo);
    QCOMPARE(values(), before);
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(values(), after);
    keys(QKeySequence::Undo);
    keys(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    QCOMPARE(values(), after);
    // Nothing further to redo, and undoing twice goes no further than the start.
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(values(), after);
    // The second undo finds the stack empty and must change nothing, neither the cells nor the
    // three texts written ahead of the step.
    keys(QKeySequence::Undo);
    keys(QKeySequence::Undo);
    QCOMPARE(values(), before);
}

// Steps that replace the whole matrix go on the same history as edits. Undoing one has to bring
// back the node count, the count field, the names and the texts as typed, not just the numbers.
void TestGridEditing::resetAndImportCanBeUndone() {
    focusGrid(grid(), 3, 2);
    typeLine(QStringLiteral("42"));
    typeLine(QStringLiteral("007"));  // into (3, 3), kept as typed
    QVERIFY(TypeInto(w->SEKnoten, QStringLiteral("3")));
    Click(w->BAkzeptieren);
    // Three value columns and the two header columns.
    QCOMPARE(grid()->cells().colCount(), 5);
    // A matrix just reset has nothing in it that would be lost, so it does not count as
    // unexported, although there were edits before.
    QVERIFY(!w->hasUnexportedChanges());
    focusGrid(grid(), 2, 2);
    keys(QKeySequence::Undo);
    QCOMPARE(NodeCount(), 5);
    QCOMPARE(w->SEKnoten->value(), 5);
    QCOMPARE(grid()->cell(3, 2), QStringLiteral("42"));
    QCOMPARE(grid()->cell(3, 3), QStringLiteral("007"));
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(NodeCount(), 3);
    QCOMPARE(w->SEKnoten->value(), 3);
    QCOMPARE(values(), QStringList(9, QStringLiteral("0")));
    keys(QKeySequence::Undo);
    QCOMPARE(grid()->cell(3, 2), QStringLiteral("42"));

    // An import, and its names, the same way.
    QVERIFY(QFile::copy(QStringLiteral(KANTREL_TEST_DATA "/example_matrix.txt"), "Data/m.txt"));
    // The program adds folder and extension itself: typing "m" reads Data/m.txt, the file copied
    // above.
    Click(w->RBIm);
    QVERIFY(TypeInto(w->EDatei, QStringLiteral("m")));
    Click(w->BImport);
    QCOMPARE(boxes->boxes.back().kind, BoxKind::Message);
    QCOMPARE(NodeCount(), 3);
    const QStringList imported = values();
    focusGrid(grid(), 2, 2);
    keys(QKeySequence::Undo);
    QCOMPARE(NodeCount(), 5);
    QCOMPARE(w->SEKnoten->value(), 5);
    QCOMPARE(grid()->cell(3, 3), QStringLiteral("007"));
    // Column 0 holds the row names, and row 3 is node 2. Its default name must come back after the
    // names of the imported file have replaced it.
    QCOMPARE(grid()->cell(0, 3), QStringLiteral("B"));
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(values(), imported);
    // The one box is the message of the import. None of the resets, undos and redos asked
    // anything, as these steps are small enough to keep.
    QVERIFY(boxes->boxes.size() == 1);
}

void TestGridEditing::resetTooLargeToUndoAsksWhenNotExported_data() {
    QTest::addColumn<bool>("exported");
    QTest::addColumn<bool>("answer");
    QTest::newRow("not exported, kept") << false << false;
    QTest::newRow("not exported, reset") << false << true;
    QTest::newRow("exported: no question") << true << true;
}

// A reset that cannot be kept for undo asks first, but only if the matrix would be lost by it.
// Once exported it can be imported again, so the question is left out while the history is still
// emptied.
void TestGridEditing::resetTooLargeToUndoAsksWhenNotExported() {
    QFETCH(bool, exported);
    QFETCH(bool, answer);
    // 3000 x 3000 weights of 1 take 72 MB kept sparsely, more than the history holds.
    QVERIFY(program->newMatrix(3000));
    QGuiApplication::clipboard()->setText(QStringLiteral("1"));
    focusGrid(grid(), 2, 2);
    keys(QKeySequence::SelectAll);
    keys(QKeySequence::Paste);  // too large a step itself: asked, and answered yes
    // With 3000 nodes the last value cell is in column and row 3001, because the values start at
    // 2. Its text shows that the paste reached the far corner.
    QCOMPARE(grid()->cell(3001, 3001), QStringLiteral("1"));
    if (exported) {
        QVERIFY(TypeInto(w->EDatei, QStringLiteral("big")));
        Click(w->BExList);
    }
    // Drops the question about the paste and the boxes of the export, so that what is recorded
    // from here on comes from the reset.
    boxes->clear();
    boxes->answer = answer;
    w->SEKnoten->setValue(4);
    Click(w->BAkzeptieren);
    if (exported) {
        QVERIFY(boxes->boxes.empty());
    } else {
        // 3000 x 3000 gives the 9.000.000 in the text, written with German thousands separators.
        QCOMPARE(boxes->texts(), QStringList{QStringLiteral(
                                     "Diese Änderung betrifft 9.000.000 Zellen und kann "
                                     "nicht rückgängig gemacht werden. Trotzdem ausführen?")});
    }
    QCOMPARE(NodeCount(), answer ? 4 : 3000);
    // Holds in each of the three cases: a refused reset leaves the pasted weights unexported, and
    // a reset that went ahead leaves nothing to export.
    QCOMPARE(w->hasUnexportedChanges(), !answer);
    if (answer) QVERIFY(!grid()->undoStack().canUndo());
}

namespace {

using Table = std::vector<QStringList>;

// Every value cell's text, [row][column].
Table TableOf(const StringGrid* grid) {
    Table rows;
    const GridCells& cells = grid->cells();
    // Takes one row at a time, as an area one cell high that starts in column 2, past the name and
    // the number.
    for (int r = 2; r < cells.rowCount(); ++r)
        rows.push_back(CellTexts(cells, QRect(2, r, cells.valueCols(), 1)));
    return rows;
}

// Reads the row names in column 0, from row 2 on. The same names stand in row 0 above the columns.
QStringList NamesOf(const StringGrid* grid) {
    return CellTexts(grid->cells(), QRect(0, 2, 1, grid->cells().valueRows()));
}

// Cells of every kind in every row: weights, an odd integer text, one that is none.
void FillDistinct(StringGrid* grid) {
    // Cell values are 10 * r + c + 1: with 5 nodes 1 to 5 in the first row and 41 to 45 in the
    // last. No two are equal and none is 0, so a cell that is moved, mirrored or cleared differs
    // from what was there. Beyond 10 nodes values would repeat.
    const int n = grid->cells().valueRows();
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) grid->setCell(c + 2, r + 2, QString::number(10 * r + c + 1));
    // Replaces the 22 of node 3's row and, in the next line, the 31 of node 4's row, so that both
    // odd texts take part in whatever the test does.
    grid->setCell(3, 4, QStringLiteral("007"));
    grid->setCell(2, 5, QStringLiteral("x y"));
}

}  // namespace

// The plus key needs Shift on some keyboard layouts and carries the keypad modifier on the number
// pad, so the shortcut is tried with both besides the plain form.
void TestGridEditing::nodesInsertedAndDeletedByKey_data() {
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QRect>("selected");  // grid coordinates; empty: the current cell
    QTest::addColumn<int>("inserted");    // nodes; fewer than 0: deleted
    const auto ctrl = [](Qt::Key key, Qt::KeyboardModifiers more = {}) {
        return QKeyCombination(Qt::ControlModifier | more, key);
    };
    QTest::newRow("Ctrl++") << ctrl(Qt::Key_Plus) << QRect() << 1;
    QTest::newRow("Ctrl+Shift++") << ctrl(Qt::Key_Plus, Qt::ShiftModifier) << QRect() << 1;
    QTest::newRow("Ctrl++ on the keypad") << ctrl(Qt::Key_Plus, Qt::KeypadModifier) << QRect() << 1;
    QTest::newRow("Ctrl+-") << ctrl(Qt::Key_Minus) << QRect() << -1;
    QTest::newRow("Ctrl+- on the keypad")
        << ctrl(Qt::Key_Minus, Qt::KeypadModifier) << QRect() << -1;
    QTest::newRow("Ctrl+- on selected rows") << ctrl(Qt::Key_Minus) << QRect(3, 3, 2, 3) << -3;
    // As high as the matrix and not as wide, so this selection means columns: columns 5 and 6 are
    // nodes 4 and 5. The row before selects rows 3 to 5, nodes 2 to 4, whatever its columns are.
    QTest::newRow("Ctrl+- on selected columns") << ctrl(Qt::Key_Minus) << QRect(5, 2, 2, 5) << -2;
}

// A node is a row and a column together, so both must come and go in one step, with the name, the
// numbers, the count field and the names list kept in line.
void TestGridEditing::nodesInsertedAndDeletedByKey() {
    QFETCH(QKeyCombination, key);
    QFETCH(QRect, selected);
    QFETCH(int, inserted);
    FillDistinct(grid());
    // Index 1 is node 2. The name is not a default one, so after a delete and undo it shows
    // whether names were really restored or just made anew.
    Knotennamen[1] = "Ulm";
    NamenAnzeigen();
    FillNamesList();
    const Table before = TableOf(grid());
    const QStringList namesBefore = NamesOf(grid());
    focusGrid(grid(), 4, 4);
    if (!selected.isEmpty()) grid()->selectArea(selected);
    // Follows the grid's rule for a selection: full height but not full width means columns,
    // anything else rows. The first index, less the two header cells, is the position of the node
    // counted from 0.
    const bool columns = selected.height() == 5 && selected.width() < 5;
    // Without a selection it is the current cell (4, 4), so node 3 at position 2. For QRect(3, 3,
    // 2, 3) it is 3 - 2 = 1, and nodes 2 to 4 go.
    const int at = selected.isEmpty() ? 2 : (columns ? selected.left() : selected.top()) - 2;

    Table expected = before;
    QStringList expectedNames = namesBefore;
    if (inserted > 0) {
        // The existing rows are widened first and the new row of 6 zeros is added after that. In
        // the other order the new row would be widened too and have 7.
        for (QStringList& row : expected) row.insert(at, QStringLiteral("0"));
        expected.insert(expected.begin() + at, QStringList(6, QStringLiteral("0")));
        // The new node takes the default name of its position although the old node 3 keeps its
        // own name C one place further on. Names need not be unique: the list is now A, Ulm, C, C,
        // D, E.
        expectedNames.insert(at, QStringLiteral("C"));  // the default name of node 3
    } else {
        const int count = -inserted;
        expected.erase(expected.begin() + at, expected.begin() + at + count);
        for (QStringList& row : expected) row.remove(at, count);
        expectedNames.remove(at, count);
    }
    QTest::keyClick(grid(), key.key(), key.keyboardModifiers());
    QCOMPARE(boxes->texts(), QStringList());
    QCOMPARE(NodeCount(), 5 + inserted);
    QCOMPARE(w->SEKnoten->value(), 5 + inserted);
    QCOMPARE(TableOf(grid()), expected);
    QCOMPARE(NamesOf(grid()), expectedNames);
    // The number above the last column must equal the count, which shows that the numbers were
    // written anew and did not move with the nodes.
    QCOMPARE(grid()->cell(2 + NodeCount() - 1, 1), QString::number(NodeCount()));
    // One row per node and the header row of the names list.
    QCOMPARE(w->NamenFrame1->SGNamen->cells().rowCount(), NodeCount() + 1);

    keys(QKeySequence::Undo);
    QCOMPARE(NodeCount(), 5);
    QCOMPARE(w->SEKnoten->value(), 5);
    QCOMPARE(TableOf(grid()), before);
    QCOMPARE(NamesOf(grid()), namesBefore);
    QCOMPARE(Knotennamen[1], std::string("Ulm"));
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(TableOf(grid()), expected);
    QCOMPARE(NamesOf(grid()), expectedNames);
}

// The number of nodes is kept from 1 to 9999. A key that would leave this range changes nothing
// and gives a message, not a question, since there is no choice to make.
void TestGridEditing::nodeCountStaysInRange() {
    QVERIFY(program->newMatrix(1));
    focusGrid(grid(), 2, 2);
    QTest::keyClick(grid(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(NodeCount(), 1);
    QCOMPARE(boxes->texts(), QStringList{QStringLiteral(
                                 "Die Matrix braucht mindestens 1 Knoten; es können nicht alle "
                                 "Knoten gelöscht werden.")});

    boxes->clear();
    QVERIFY(program->newMatrix(9999));
    focusGrid(grid(), 2, 2);
    QTest::keyClick(grid(), Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(NodeCount(), 9999);
    QCOMPARE(boxes->texts(), QStringList{QStringLiteral(
                                 "Die Matrix hat schon die größte Anzahl von 9999 Knoten; es "
                                 "kann kein Knoten hinzukommen.")});
    // Deleting all but one is one step, too large to undo: asked first.
    boxes->clear();
    boxes->answer = false;
    keys(QKeySequence::SelectAll);
    // Takes the rows of nodes 1 to 9998 and leaves out the last. With all 9999 selected the delete
    // would be refused with the message above and the question would not be reached.
    grid()->selectArea(QRect(2, 2, 9999, 9998));
    QTest::keyClick(grid(), Qt::Key_Minus, Qt::ControlModifier);
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Question);
    QCOMPARE(NodeCount(), 9999);
}

// The areas are chosen by their place relative to the diagonal, because cells whose mirror lies
// inside the same area need a rule for which of the two counts.
void TestGridEditing::undirectedEditingWritesTheMirror_data() {
    QTest::addColumn<QString>("what");
    QTest::addColumn<QRect>("selected");
    QTest::newRow("typed") << "type" << QRect(5, 3, 1, 1);
    QTest::newRow("pasted off the diagonal") << "paste" << QRect(4, 2, 1, 1);
    QTest::newRow("pasted across the diagonal") << "paste" << QRect(2, 3, 1, 1);
    QTest::newRow("one value filling a selection") << "fill" << QRect(3, 2, 3, 2);
    QTest::newRow("cut") << "cut" << QRect(4, 2, 2, 2);
    QTest::newRow("deleted across the diagonal") << "delete" << QRect(2, 3, 3, 3);
}

// In undirected mode a change at (c, r) is also written to (r, c), and the two writes are one step
// for undo.
void TestGridEditing::undirectedEditingWritesTheMirror() {
    QFETCH(QString, what);
    QFETCH(QRect, selected);
    FillDistinct(grid());
    const Table before = TableOf(grid());
    focusGrid(grid(), selected.left(), selected.top());
    QTest::keyClick(grid(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(grid()->isUndirected());
    grid()->selectArea(selected);
    // The cells the action itself writes, without their mirrors. For a paste it is larger than the
    // selection, since the 3 x 3 texts start at the selected cell.
    QRect changed = selected;
    if (what == "type") {
        typeLine(QStringLiteral(" 8"));
    } else if (what == "paste") {
        QGuiApplication::clipboard()->setText(QStringLiteral("1\t2\t3\n4\t5\t6\n7\t 8\tz"));
        keys(QKeySequence::Paste);
        changed = QRect(selected.topLeft(), QSize(3, 3));
    } else if (what == "fill") {
        QGuiApplication::clipboard()->setText(QStringLiteral("-3"));
        keys(QKeySequence::Paste);
    } else if (what == "cut") {
        keys(QKeySequence::Cut);
    } else {
        QTest::keyClick(grid(), Qt::Key_Delete);
    }
    const Table after = TableOf(grid());
    for (int r = changed.top() - 2; r <= changed.bottom() - 2; ++r) {
        for (int c = changed.left() - 2; c <= changed.right() - 2; ++c) {
            // Each cell must equal its mirror, whichever of the two was written by hand. For the
            // paste at (2, 3), the 3 goes to (4, 3) and the 5 to its mirror (3, 4); the 3 lies
            // above the diagonal, so both end as 3.
            QCOMPARE(after[std::size_t(c)][r], after[std::size_t(r)][c]);
            // Where both lie in the changed cells, the one above the diagonal wins.
            if (r < c || !changed.contains(r + 2, c + 2))
                QVERIFY(after[std::size_t(r)][c] != before[std::size_t(r)][c]);
        }
    }
    keys(QKeySequence::Undo);
    QCOMPARE(TableOf(grid()), before);
    keys(QKeySequence(Qt::CTRL | Qt::Key_Y));
    QCOMPARE(TableOf(grid()), after);
}

// The mode can be switched by key and by menu. The grid, the check mark and the signal must agree
// after each switch, or the user would write mirrors without knowing it.
void TestGridEditing::undirectedModeShowsInTheMenu() {
    QSignalSpy changes(grid(), &StringGrid::undirectedChanged);
    // The menu's entry, which shows the state with its check mark.
    QAction* entry = nullptr;
    // The entry is found among the grid's child actions, so its check mark can be read without
    // opening the menu.
    for (QAction* action : grid()->findChildren<QAction*>())
        if (action->text() == QStringLiteral("Ungerichtet bearbeiten\tStrg+U")) entry = action;
    QVERIFY(entry && entry->isCheckable());
    const auto shownChecked = [entry] { return entry->isChecked(); };
    focusGrid(grid(), 2, 2);
    QVERIFY(!shownChecked());
    QTest::keyClick(grid(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(shownChecked());
    QCOMPARE(changes.size(), 1);
    // The first argument of the first signal is the new state.
    QCOMPARE(changes[0][0].toBool(), true);
    QTest::keyClick(grid(), Qt::Key_U, Qt::ControlModifier);
    QVERIFY(!grid()->isUndirected());
    QVERIFY(!shownChecked());
    QCOMPARE(changes.size(), 2);
    // Off, an edit writes its own cell only.
    focusGrid(grid(), 4, 2);
    typeLine(QStringLiteral("6"));
    QCOMPARE(grid()->cell(4, 2), QStringLiteral("6"));
    // The mirror of (4, 2) is (2, 4). It keeps its 0 because the mode was switched off again.
    QCOMPARE(grid()->cell(2, 4), QStringLiteral("0"));
    // The menu's entry switches it too.
    QVERIFY(chooseFromMenu(QStringLiteral("Ungerichtet bearbeiten\tStrg+U")));
    QVERIFY(grid()->isUndirected());
    QVERIFY(shownChecked());
    QCOMPARE(changes.size(), 3);
}

// The values above the diagonal are copied below it. A question comes up only when that would
// overwrite something, and its number counts the cells that differ and are not 0.
void TestGridEditing::symmetrizeAsksBeforeOverwriting() {
    grid()->setCell(3, 2, QStringLiteral("5"));
    grid()->setCell(2, 3, QStringLiteral("9"));   // differs, and is not 0
    grid()->setCell(5, 3, QStringLiteral("0x"));  // copied down as it stands
    const Table before = TableOf(grid());
    focusGrid(grid(), 2, 2);
    boxes->answer = false;
    QVERIFY(chooseFromMenu(QStringLiteral("Symmetrisch machen")));
    // One cell is counted: the 9 at (2, 3) against the 5 at (3, 2). The mirror of "0x" at (3, 5)
    // also changes, but it holds 0 and so there is nothing to lose.
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Question);
    QCOMPARE(boxes->boxes[0].text,
             QStringLiteral("Einträge ungleich 0 unterhalb der Diagonale werden überschrieben "
                            "(1). Trotzdem ausführen?"));
    // A refusal must leave the matrix wholly as it was, without the harmless part of the copy
    // having been done.
    QCOMPARE(TableOf(grid()), before);

    boxes->answer = true;
    QVERIFY(chooseFromMenu(QStringLiteral("Symmetrisch machen")));
    QCOMPARE(grid()->cell(2, 3), QStringLiteral("5"));
    QCOMPARE(grid()->cell(3, 5), QStringLiteral("0x"));
    const Table symmetric = TableOf(grid());
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c)
            QCOMPARE(symmetric[std::size_t(r)][c], symmetric[std::size_t(c)][r]);
    // Straight to the grid: the window is not active again after a menu.
    QTest::keySequence(grid(), QKeySequence::Undo);
    QCOMPARE(TableOf(grid()), before);

    // Nothing below the diagonal that is not 0 and differs: no question.
    boxes->clear();
    // The undo brought the 9 back. With 0 in its place the cell still changes to 5, but without a
    // question.
    grid()->setCell(2, 3, QStringLiteral("0"));
    QVERIFY(chooseFromMenu(QStringLiteral("Symmetrisch machen")));
    QVERIFY(boxes->boxes.empty());
    QCOMPARE(grid()->cell(2, 3), QStringLiteral("5"));
}

void TestGridEditing::transposeSwapsAndUndoes() {
    FillDistinct(grid());
    const Table before = TableOf(grid());
    focusGrid(grid(), 2, 2);
    QVERIFY(chooseFromMenu(QStringLiteral("Transponieren")));
    const Table after = TableOf(grid());
    // The values from FillDistinct() differ from their mirrors off the diagonal, so a command that
    // did nothing would fail here. The odd texts must change places as well.
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) QCOMPARE(after[std::size_t(r)][c], before[std::size_t(c)][r]);
    // Straight to the grid: the window is not active again after a menu.
    QTest::keySequence(grid(), QKeySequence::Undo);
    QCOMPARE(TableOf(grid()), before);
}

// Importing needs just the small 5 x 5 matrix saved, so the import can be undone. Redoing it would
// need the 2100 x 2100 one saved at the undo, which exceeds the bound, so that step is dropped
// instead.
void TestGridEditing::undoneImportTooLargeToKeepCannotBeRedone() {
    // 2100 x 2100 weights of 1: 35 MB kept sparsely, more than the history holds.
    constexpr int n = 2100;
    QFile file(QStringLiteral("Data/dense.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The file is written as bytes, not in text mode, so the \r\n line ends are spelled out. After
    // the matrix rows comes one name line per node.
    QByteArray text = "ID:MATX;\r\nLEN:" + QByteArray::number(n) + ";\r\n";
    const QByteArray row = QByteArray("1;").repeated(n) + "\r\n";
    for (int r = 0; r < n; ++r) text += row;
    text += QByteArray("N\r\n").repeated(n);
    // A short write would make the import fail later on and hide the cause, so the count is
    // checked here.
    QVERIFY(file.write(text) == text.size());
    file.close();

    focusGrid(grid(), 3, 2);
    // A step made ahead of the import, to see at the end that dropping the import does not empty
    // the rest of the history.
    typeLine(QStringLiteral("42"));
    Click(w->RBIm);
    QVERIFY(TypeInto(w->EDatei, QStringLiteral("dense")));
    Click(w->BImport);
    QCOMPARE(NodeCount(), n);
    focusGrid(grid(), 2, 2);
    keys(QKeySequence::Undo);
    QCOMPARE(NodeCount(), 5);
    QCOMPARE(grid()->cell(3, 2), QStringLiteral("42"));
    QVERIFY(!grid()->undoStack().canRedo());
    // The steps before stay.
    keys(QKeySequence::Undo);
    QCOMPARE(grid()->cell(3, 2), QStringLiteral("0"));
}

void TestGridEditing::tooLargeStepAsksFirst() {
    // 5000 x 5000 weights hold 100 MB, more than the history keeps.
    QVERIFY(program->newMatrix(5000));
    IntegerCells& cells = grid()->integerCells();
    // Filling the cells directly goes past the history and asks nothing, so the big matrix can be
    // set up without a step. The grid is told afterwards by notifyValuesChanged().
    cells.fill(cells.valueArea(), u"3");
    cells.notifyValuesChanged();
    focusGrid(grid(), 2, 2);
    // An ordinary small step. It shows whether the history outlives a refused command and goes
    // when the command is carried out.
    typeLine(QStringLiteral("42"));
    keys(QKeySequence::SelectAll);

    boxes->answer = false;
    QTest::keyClick(grid(), Qt::Key_Delete);
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Question);
    QCOMPARE(boxes->boxes[0].text,
             QStringLiteral("Diese Änderung betrifft 25.000.000 Zellen und kann nicht rückgängig "
                            "gemacht werden. Trotzdem ausführen?"));
    QCOMPARE(grid()->cell(2, 2), QStringLiteral("42"));
    QVERIFY(grid()->undoStack().canUndo());

    boxes->answer = true;
    QTest::keyClick(grid(), Qt::Key_Delete);
    QCOMPARE(grid()->cell(2, 2), QStringLiteral("0"));
    // The step just made cannot be undone, and steps before it would be applied to cells they do
    // not fit any more. So the typed 42 is dropped from the history too.
    QVERIFY(!grid()->undoStack().canUndo());
}

void TestGridEditing::fewCellsOfAHugeAreaAreOneStep_data() {
    QTest::addColumn<bool>("undirected");
    QTest::newRow("directed") << false;
    QTest::newRow("undirected") << true;
}

// The size of a step depends on the cells that hold something, not on the area selected. Clearing
// 25,000,000 cells with five texts among them must therefore neither ask nor lose the history.
void TestGridEditing::fewCellsOfAHugeAreaAreOneStep() {
    QFETCH(bool, undirected);
    // 5000 x 5000 cells, of which four hold weights and one a text that is no
    // number: the step keeps those five, however many cells it clears.
    QVERIFY(program->newMatrix(5000));
    const QList<std::pair<QPoint, QString>> kept{{{2, 2}, "7"},
                                                 {{400, 4000}, "-12"},
                                                 {{4000, 400}, "007"},
                                                 {{5001, 5001}, "2147483647"},
                                                 {{3, 2}, "abc"}};
    // Written through the cells and not by typing, so that setting up leaves no steps. The largest
    // 32-bit integer and "007" are among them, since both must come back exactly.
    for (const auto& [cell, text] : kept) grid()->cells().setText(cell.x(), cell.y(), text);
    if (undirected) QTest::keyClick(grid(), Qt::Key_U, Qt::ControlModifier);
    // The number of steps is compared with this count and not with 0, so the test does not depend
    // on what the setup may have recorded.
    const int steps = grid()->undoStack().count();
    focusGrid(grid(), 2, 2);
    // The rows below the first, then everything.
    grid()->selectArea(QRect(2, 3, 5000, 4999));
    QTest::keyClick(grid(), Qt::Key_Delete);
    keys(QKeySequence::SelectAll);
    QTest::keyClick(grid(), Qt::Key_Delete);
    QVERIFY(boxes->boxes.empty());
    for (const auto& [cell, text] : kept) QCOMPARE(grid()->cell(cell.x(), cell.y()), "0");
    // Both steps together stay under 4 KB. Kept as full blocks they would need many megabytes.
    QVERIFY(grid()->history().bytesHeld() < 4096);

    keys(QKeySequence::Undo);
    keys(QKeySequence::Undo);
    for (const auto& [cell, text] : kept) QCOMPARE(grid()->cell(cell.x(), cell.y()), text);
    // Four and not five: "abc" is restored as text but has no weight.
    QCOMPARE(grid()->integerCells().nonZeroCount(), std::size_t(4));
    keys(QKeySequence::Redo);
    keys(QKeySequence::Redo);
    QCOMPARE(grid()->integerCells().nonZeroCount(), std::size_t(0));
    QCOMPARE(grid()->cell(3, 2), QStringLiteral("0"));
    QCOMPARE(grid()->undoStack().count(), steps + 2);
    QVERIFY(boxes->boxes.empty());
}

// Uses GridHistory and IntegerCells without a grid, with a small budget, to check exactly which
// steps are dropped. Coordinates start at 0 here, as there are no header cells.
void TestGridEditing::historyDropsTheOldestSteps() {
    IntegerCells cells(0, 0);
    cells.resize(100, 100);
    // The size of one step is measured instead of written down, so the test still holds if the way
    // a block is kept changes. Each of the five steps saves a block of 10 x 10 zeros and so needs
    // the same amount.
    const std::size_t stepBytes =
        BlockChange(SavedArea(cells.saveBlock(QRect(0, 0, 10, 10)))).bytes();
    GridHistory history(cells, 3 * stepBytes, nullptr);
    // Five steps, each writing its number into its own block.
    for (int step = 1; step <= 5; ++step) {
        const QRect block(10 * step, 0, 10, 10);
        // The content has to be saved before fill() overwrites it; the history is then given the
        // change already made. Saved afterwards, an undo would bring back the new values.
        auto before = std::make_unique<BlockChange>(SavedArea(cells.saveBlock(block)));
        cells.fill(block, QString::number(step));
        history.record(QString::number(step), std::move(before));
        QVERIFY(history.bytesHeld() <= history.budget());
    }
    // The budget holds three steps of equal size, so recording the fourth dropped the first and
    // recording the fifth dropped the second.
    QCOMPARE(history.stack().count(), 3);
    while (history.stack().canUndo()) history.stack().undo();
    // Steps 3 to 5 are undone, 1 and 2 are kept for good.
    QCOMPARE(cells.text(10, 0), QStringLiteral("1"));
    QCOMPARE(cells.text(20, 0), QStringLiteral("2"));
    for (const int col : {30, 40, 50}) QCOMPARE(cells.text(col, 9), QStringLiteral("0"));
    while (history.stack().canRedo()) history.stack().redo();
    // Block 5 covers columns 50 to 59 and rows 0 to 9, so this is its last cell.
    QCOMPARE(cells.text(59, 9), QStringLiteral("5"));

    // A step larger than the whole budget is not kept, nor is anything before it.
    auto huge = std::make_unique<BlockChange>(SavedArea(cells.saveBlock(QRect(0, 0, 100, 100))));
    history.record(QStringLiteral("huge"), std::move(huge));
    QCOMPARE(history.stack().count(), 0);
}

void TestGridEditing::keysMoveTheCurrentCell_data() {
    QTest::addColumn<bool>("names");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QKeyCombination>("key");
    QTest::addColumn<QPoint>("to");

    const QPoint middle(4, 4);
    QTest::newRow("down") << false << middle << QKeyCombination(Qt::Key_Down) << QPoint(4, 5);
    QTest::newRow("up") << false << middle << QKeyCombination(Qt::Key_Up) << QPoint(4, 3);
    QTest::newRow("right") << false << middle << QKeyCombination(Qt::Key_Right) << QPoint(5, 4);
    QTest::newRow("left") << false << middle << QKeyCombination(Qt::Key_Left) << QPoint(3, 4);
    QTest::newRow("home") << false << middle << QKeyCombination(Qt::Key_Home) << QPoint(2, 4);
    QTest::newRow("end") << false << middle << QKeyCombination(Qt::Key_End) << QPoint(6, 4);
    QTest::newRow("ctrl+home") << false << middle
                               << QKeyCombination(Qt::ControlModifier, Qt::Key_Home)
                               << QPoint(2, 2);
    QTest::newRow("ctrl+end") << false << middle
                              << QKeyCombination(Qt::ControlModifier, Qt::Key_End) << QPoint(6, 6);
    // The five value rows fit on one page, so a page takes the cell to the last row or the first,
    // in the same column.
    QTest::newRow("page down") << false << QPoint(3, 2) << QKeyCombination(Qt::Key_PageDown)
                               << QPoint(3, 6);
    QTest::newRow("page up") << false << QPoint(3, 6) << QKeyCombination(Qt::Key_PageUp)
                             << QPoint(3, 2);
    QTest::newRow("enter") << false << middle << QKeyCombination(Qt::Key_Return) << QPoint(4, 5);
    QTest::newRow("shift+enter") << false << middle
                                 << QKeyCombination(Qt::ShiftModifier, Qt::Key_Return)
                                 << QPoint(4, 3);
    // Key_Enter is the key on the keypad, Key_Return the main one. On the last row the cell stays
    // where it is and does not wrap round to the top.
    QTest::newRow("enter on the last row")
        << false << QPoint(4, 6) << QKeyCombination(Qt::Key_Enter) << QPoint(4, 6);
    QTest::newRow("names: down") << true << QPoint(1, 2) << QKeyCombination(Qt::Key_Down)
                                 << QPoint(1, 3);
    QTest::newRow("names: enter") << true << QPoint(1, 2) << QKeyCombination(Qt::Key_Return)
                                  << QPoint(1, 3);
    QTest::newRow("names: ctrl+end")
        << true << QPoint(1, 2) << QKeyCombination(Qt::ControlModifier, Qt::Key_End)
        << QPoint(1, 5);
    // The first name is in row 1, not 2, since the names list has one header row where the matrix
    // has two.
    QTest::newRow("names: page up")
        << true << QPoint(1, 5) << QKeyCombination(Qt::Key_PageUp) << QPoint(1, 1);
}

void TestGridEditing::keysMoveTheCurrentCell() {
    QFETCH(bool, names);
    QFETCH(QPoint, from);
    QFETCH(QKeyCombination, key);
    QFETCH(QPoint, to);
    if (names) Click(w->BKnotenUmbenennen);
    StringGrid* target = names ? namesGrid() : grid();
    focusGrid(target, from.x(), from.y());
    QTest::keyClick(target, key.key(), key.keyboardModifiers());
    QCOMPARE(target->currentCell(), to);
    // The focus must stay in the grid, or the next key would go elsewhere.
    QVERIFY(target->hasFocus());
}

void TestGridEditing::keysEditTheCurrentCell_data() {
    QTest::addColumn<bool>("names");
    QTest::addColumn<QString>("typed");  // "\r" is Enter, "\x1b" Escape, "\x02" F2
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("rowAfter");

    QTest::newRow("typing replaces, Enter moves down") << false << "42\r"
                                                       << "42" << 5;
    QTest::newRow("Escape cancels typing") << false << "42\x1b"
                                           << "7" << 4;
    // The literal is in two parts on purpose: in one piece the 5 would be read as a further digit
    // of the hexadecimal escape \x02. F2 keeps the old text with the cursor at its end, so 5 typed
    // after 7 gives 75.
    QTest::newRow("F2 edits the text") << false
                                       << "\x02"
                                          "5\r"
                                       << "75" << 5;
    QTest::newRow("F2, Escape") << false
                                << "\x02"
                                   "5\x1b"
                                << "7" << 4;
    QTest::newRow("names: typing replaces") << true << "Bonn\r"
                                            << "Bonn" << 5;
    // Row 4 of the names list is node 4 with the default name D, so adding x gives Dx.
    QTest::newRow("names: F2 edits") << true
                                     << "\x02"
                                        "x\r"
                                     << "Dx" << 5;
    QTest::newRow("names: Escape cancels") << true << "Bonn\x1b"
                                           << "D" << 4;
}

// Typing on a cell starts with an empty editor, while F2 starts with the cell's text. Enter keeps
// the result and goes down a row; Escape restores the text and stays.
void TestGridEditing::keysEditTheCurrentCell() {
    QFETCH(bool, names);
    QFETCH(QString, typed);
    QFETCH(QString, text);
    QFETCH(int, rowAfter);
    if (names) Click(w->BKnotenUmbenennen);
    StringGrid* target = names ? namesGrid() : grid();
    const int col = names ? 1 : 3;
    if (!names) target->setCell(col, 4, QStringLiteral("7"));
    focusGrid(target, col, 4);
    TypeKeys(typed);
    QTest::qWait(0);  // Enter commits after the key
    QCOMPARE(target->cell(col, 4), text);
    QCOMPARE(target->currentCell(), QPoint(col, rowAfter));
    QVERIFY(target->hasFocus());  // the cell editor is closed
}

void TestGridEditing::textsOfAnyLengthSurviveEditing() {
    // A line edit cuts at 32767 characters unless told otherwise.
    const QString name = QString(40000, u'x') + u'!';
    Click(w->BKnotenUmbenennen);
    namesGrid()->setCell(1, 1, name);
    focusGrid(namesGrid(), 1, 1);
    // Opens the editor and closes it again without typing. Even so the text passes through the
    // line edit, which is where it could be shortened.
    PressKey(Qt::Key_F2);
    PressKey(Qt::Key_Return);
    QTest::qWait(0);
    QCOMPARE(namesGrid()->cell(1, 1), name);
    Click(w->NamenFrame1->BNamenOK);
    QCOMPARE(grid()->cell(2, 0), name);
}

void TestGridEditing::goToNode_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QList<int>>("nodes");  // the node gone to after each, 0 for none
    QTest::addColumn<QStringList>("messages");

    QTest::newRow("by number") << QStringList{"4"} << QList<int>{4} << QStringList{};
    QTest::newRow("number with blanks") << QStringList{" 2 "} << QList<int>{2} << QStringList{};
    QTest::newRow("by name") << QStringList{"C"} << QList<int>{3} << QStringList{};
    // Nodes 2 and 5 are given this name by the test. Asking again goes to the next node of that
    // name and after the last one back to the first.
    QTest::newRow("a name several nodes have, asked again and again")
        << QStringList{"Ort", "Ort", "Ort"} << QList<int>{2, 5, 2} << QStringList{};
    QTest::newRow("no such node") << QStringList{"Zürich"} << QList<int>{0}
                                  << QStringList{QStringLiteral("Es gibt keinen Knoten „Zürich“.")};
    QTest::newRow("number outside 1 to 5")
        << QStringList{"6"} << QList<int>{0}
        << QStringList{QStringLiteral("Es gibt keinen Knoten „6“.")};
    // With no input prepared, the input box counts as cancelled: nothing moves and no message
    // follows.
    QTest::newRow("cancelled") << QStringList{} << QList<int>{0} << QStringList{};
}

void TestGridEditing::goToNode() {
    QFETCH(QStringList, typed);
    QFETCH(QList<int>, nodes);
    QFETCH(QStringList, messages);
    // Nodes 2 and 5 share a name.
    Click(w->BKnotenUmbenennen);
    namesGrid()->setCell(1, 2, QStringLiteral("Ort"));
    namesGrid()->setCell(1, 5, QStringLiteral("Ort"));
    Click(w->NamenFrame1->BNamenOK);
    focusGrid(grid(), 3, 2);
    boxes->clear();
    boxes->inputs = typed;
    for (int i = 0; i < nodes.size(); ++i) {
        keys(QKeySequence(Qt::CTRL | Qt::Key_G));
        // On the first round the input box must be the first box, since a message may come after
        // it. On later rounds it must be the last, so a message following it would be noticed.
        QCOMPARE(boxes->boxes.at(i == 0 ? 0 : boxes->boxes.size() - 1).kind, BoxKind::Input);
        // Going to node n makes its cell on the diagonal current, (n + 1, n + 1). With 0 the cell
        // must still be (3, 2), where the test began; the rows with a 0 have no other entry.
        const QPoint expected = nodes[i] == 0 ? QPoint(3, 2) : QPoint(nodes[i] + 1, nodes[i] + 1);
        QCOMPARE(grid()->currentCell(), expected);
    }
    // Input boxes are recorded in the same list, so the messages are picked out before the
    // comparison.
    QStringList shown;
    for (const BoxRecorder::Box& box : boxes->boxes)
        if (box.kind == BoxKind::Message) shown << box.text;
    QCOMPARE(shown, messages);
    QCOMPARE(boxes->boxes.front().text, QStringLiteral("Knoten-Nummer oder Name:"));
}

// Rows are walked from left to right and top to bottom. A negative number and "$1F" count as
// weights, and the search wraps round after the last cell.
void TestGridEditing::nextWeightWalksTheNonZeroCells() {
    // F3 in reading order from the current cell, round to the start again; texts
    // that are no number weigh nothing.
    grid()->setCell(5, 2, QStringLiteral("7"));
    grid()->setCell(2, 4, QStringLiteral("-1"));
    grid()->setCell(3, 4, QStringLiteral("abc"));
    grid()->setCell(6, 6, QStringLiteral("$1F"));
    focusGrid(grid(), 2, 2);
    QList<QPoint> visited;
    for (int i = 0; i < 5; ++i) {
        PressKey(Qt::Key_F3);
        visited << grid()->currentCell();
    }
    // From (2, 2) the weights follow as (5, 2), (2, 4) and (6, 6), passing over "abc" at (3, 4).
    // The fourth press starts over at the top.
    QCOMPARE(visited, (QList<QPoint>{{5, 2}, {2, 4}, {6, 6}, {5, 2}, {2, 4}}));
    QVERIFY(boxes->boxes.empty());

    // A matrix of zeros has nothing to go to.
    Click(w->BAkzeptieren);
    boxes->clear();
    focusGrid(grid(), 4, 4);
    PressKey(Qt::Key_F3);
    QCOMPARE(grid()->currentCell(), QPoint(4, 4));
    QCOMPARE(boxes->texts(), QStringList{"Die Matrix enthält kein Gewicht ungleich 0."});

    // At 9999 nodes the last cell is found and scrolled into view.
    QVERIFY(program->newMatrix(9999));
    // Node 9999 has its values in column and row 10000. From (2, 2) the search has to cross almost
    // 100 million cells to get there.
    grid()->setCell(10000, 10000, QStringLiteral("3"));
    focusGrid(grid(), 2, 2);
    PressKey(Qt::Key_F3);
    QCOMPARE(grid()->currentCell(), QPoint(10000, 10000));
    QVERIFY(grid()->viewport()->rect().contains(grid()->visualRect(grid()->currentIndex())));
}

// The class with Q_OBJECT is defined in a .cpp file, so the file moc makes from it has to be
// included below, where the class is already known.
QTEST_MAIN(TestGridEditing)
#include "tst_gridediting.moc"
