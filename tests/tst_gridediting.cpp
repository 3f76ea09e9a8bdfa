#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include "CellTexts.h"
#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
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
    void resetAndImportStartAFreshHistory();
    void tooLargeStepAsksFirst();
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
    StringGrid* grid() const { return w->SGMatrix; }
    StringGrid* namesGrid() const { return w->NamenFrame1->SGNamen; }
    // Every value cell's text, row after row.
    QStringList values() const;
    void focusGrid(StringGrid* grid, int col, int row);
    // Types text into the current cell and commits it with Enter.
    void typeLine(const QString& text);
    void keys(const QKeySequence& sequence);
    // Chooses the context menu's item of that text, which must be offered.
    [[nodiscard]] bool chooseFromMenu(const QString& item);

    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;
};

void TestGridEditing::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
    QGuiApplication::clipboard()->clear();
}

void TestGridEditing::cleanup() {
    program.stop();
}

QStringList TestGridEditing::values() const {
    return CellTexts(grid()->cells(), grid()->cells().valueArea());
}

void TestGridEditing::focusGrid(StringGrid* target, int col, int row) {
    target->setFocus();
    target->setCurrentCell(col, row);
}

void TestGridEditing::typeLine(const QString& text) {
    TypeKeys(text);
    PressKey(Qt::Key_Return);
    QTest::qWait(0);  // the editor commits after the key
}

void TestGridEditing::keys(const QKeySequence& sequence) {
    QTest::keySequence(QApplication::focusWidget(), sequence);
}

bool TestGridEditing::chooseFromMenu(const QString& item) {
    bool chosen = false;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        for (QAction* action : menu->actions()) {
            if (action->text() != item || !action->isEnabled()) continue;
            action->trigger();
            chosen = true;
        }
        menu->close();
    });
    const QPoint at = grid()->visualRect(grid()->model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid()->viewport(), &event);
    if (!chosen) qWarning("the menu offers no %s", qPrintable(item));
    return chosen;
}

void TestGridEditing::copiesTheSelectedRange() {
    focusGrid(grid(), 3, 2);
    typeLine(QStringLiteral(" 12"));  // into (3, 2), then (3, 3)
    typeLine(QStringLiteral("$1F"));
    grid()->setCell(4, 2, QStringLiteral("abc"));
    grid()->setCell(4, 3, QStringLiteral("-5"));
    grid()->setCurrentCell(3, 2);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral(" 12\tabc\n$1F\t-5\n0\t0\n"));
    QVERIFY(boxes->boxes.empty());
}

void TestGridEditing::copiesWholeColumnsWithTheirHeaders() {
    grid()->setCell(3, 4, QStringLiteral("7"));
    QHeaderView* header = grid()->horizontalHeader();
    // A click on node 2's name selects its column.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(1) + 5, 5));
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("B\n2\n0\n0\n7\n0\n0\n"));

    // Node 3's row through its number, then everything through the corner.
    QHeaderView* rows = grid()->verticalHeader();
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {},
                      QPoint(40, rows->sectionViewportPosition(2) + 5));
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("C\t3\t0\t7\t0\t0\t0\n"));
    QWidget* corner = grid()->childAt(10, 10);
    QVERIFY(corner && corner != grid()->viewport());
    QTest::mouseClick(corner, Qt::LeftButton, {}, QPoint(10, 10));
    keys(QKeySequence::Copy);
    const QStringList lines = QGuiApplication::clipboard()->text().split(u'\n');
    QCOMPARE(lines.size(), 8);
    QCOMPARE(lines[0], QStringLiteral("\t\tA\tB\tC\tD\tE"));
    QCOMPARE(lines[4], QStringLiteral("C\t3\t0\t7\t0\t0\t0"));

    // A selection made in the cells copies just the cells.
    grid()->setFocus();
    grid()->setCurrentCell(3, 4);
    keys(QKeySequence::Copy);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("7\n"));
}

void TestGridEditing::pastedOddTextsAreRepairedOnLeaving() {
    QGuiApplication::clipboard()->setText(QStringLiteral("1\tx\t 3\r\n$A\t-5\tfoo\r\n"));
    focusGrid(grid(), 3, 3);
    keys(QKeySequence::Paste);
    QCOMPARE(grid()->cell(3, 3), QStringLiteral("1"));
    QCOMPARE(grid()->cell(4, 3), QStringLiteral("x"));
    QCOMPARE(grid()->cell(5, 3), QStringLiteral(" 3"));
    QCOMPARE(grid()->cell(3, 4), QStringLiteral("$A"));
    QCOMPARE(grid()->cell(5, 4), QStringLiteral("foo"));
    QCOMPARE(grid()->selectedArea(), QRect(3, 3, 3, 2));
    QVERIFY(boxes->boxes.empty());

    Click(w->EDatei);
    QCOMPARE(boxes->texts(), {QStringLiteral("Bitte nur Integer-Zahlen in die Matrix eintragen!")});
    QCOMPARE(grid()->cell(4, 3), QStringLiteral("0"));
    QCOMPARE(grid()->cell(5, 4), QStringLiteral("0"));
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

void TestGridEditing::oneValueFillsTheSelection() {
    QGuiApplication::clipboard()->setText(QStringLiteral("9\n"));
    focusGrid(grid(), 2, 2);
    QTest::keyClick(grid(), Qt::Key_Right, Qt::ShiftModifier);
    QTest::keyClick(grid(), Qt::Key_Down, Qt::ShiftModifier);
    keys(QKeySequence::Paste);
    QStringList expected(25, QStringLiteral("0"));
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
    bool pasteOffered = false;
    QTimer::singleShot(0, this, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        menuShown = menu != nullptr;
        if (!menu) return;
        QAction* paste = nullptr;
        for (QAction* action : menu->actions()) {
            if (action->isSeparator()) continue;
            offered << action->text() + (action->isEnabled() ? "" : " (aus)");
            if (action->text().startsWith(QStringLiteral("Einfügen"))) paste = action;
        }
        pasteOffered = paste != nullptr;
        if (paste) paste->trigger();
        menu->close();
    });
    const QPoint at = grid()->visualRect(grid()->model()->index(1, 1)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid()->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid()->viewport(), &event);
    QVERIFY(menuShown);
    QVERIFY(pasteOffered);
    QCOMPARE(offered,
             (QStringList{"Rückgängig\tStrg+Z (aus)", "Wiederholen\tStrg+Y (aus)",
                          "Ausschneiden\tStrg+X", "Kopieren\tStrg+C", "Einfügen\tStrg+V",
                          "Löschen\tEntf", "Gehe zu Knoten…\tStrg+G", "Nächster Eintrag\tF3",
                          "Exportieren nach…\t", "Importieren aus…\t"}));
    QCOMPARE(grid()->cell(3, 3), QStringLiteral("5"));
    QVERIFY(grid()->undoStack().canUndo());
}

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
    const auto outcome = [&](bool fromMenu) {
        grid()->setCell(2, 2, QStringLiteral("007"));
        grid()->setCell(3, 2, QStringLiteral("x"));
        grid()->setCell(2, 3, QStringLiteral("-4"));
        focusGrid(grid(), 3, 3);
        QTest::keyClick(grid(), Qt::Key_Left, Qt::ShiftModifier);
        QTest::keyClick(grid(), Qt::Key_Up, Qt::ShiftModifier);
        QGuiApplication::clipboard()->setText(QStringLiteral("5\t$10\n\t6\n"));
        if (before != Before::Nothing) keys(QKeySequence(Qt::Key_Delete));
        if (before == Before::DeleteUndone) keys(QKeySequence::Undo);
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
    w = program.window();
    boxes = program.boxes();
    QCOMPARE(outcome(false), fromMenu);
}

void TestGridEditing::namesListPastesClearsAndUndoes() {
    Click(w->BKnotenUmbenennen);
    // A column of names from a spreadsheet; the second column has no place here.
    QGuiApplication::clipboard()->setText(QStringLiteral("Bonn\tx\nKöln; Süd\ty\n"));
    focusGrid(namesGrid(), 1, 2);
    keys(QKeySequence::Paste);
    QCOMPARE(namesGrid()->cell(1, 2), QStringLiteral("Bonn"));
    QCOMPARE(namesGrid()->cell(1, 3), QStringLiteral("Köln; Süd"));
    QCOMPARE(namesGrid()->cell(0, 2), QStringLiteral("2"));
    QTest::keyClick(namesGrid(), Qt::Key_Delete);  // the selection is the pasted block
    QCOMPARE(namesGrid()->cell(1, 2), QString());
    QCOMPARE(namesGrid()->cell(1, 3), QString());
    keys(QKeySequence::Undo);
    QCOMPARE(namesGrid()->cell(1, 3), QStringLiteral("Köln; Süd"));
    keys(QKeySequence::Undo);
    QCOMPARE(namesGrid()->cell(1, 2), QStringLiteral("B"));
    QVERIFY(namesGrid()->undoStack().canRedo());
    // Closing the panel discards the edits, and with them their history.
    Click(w->BKnotenUmbenennen);
    Click(w->BKnotenUmbenennen);
    QCOMPARE(namesGrid()->undoStack().count(), 0);
    QCOMPARE(grid()->cell(3, 0), QStringLiteral("B"));
}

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

void TestGridEditing::undoAndRedoEveryStep() {
    QFETCH(Step, step);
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
            grid()->setFocus();
            break;
    }
    const QStringList after = values();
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
    keys(QKeySequence::Undo);
    keys(QKeySequence::Undo);
    QCOMPARE(values(), before);
}

void TestGridEditing::resetAndImportStartAFreshHistory() {
    focusGrid(grid(), 2, 2);
    typeLine(QStringLiteral("42"));
    QVERIFY(grid()->undoStack().canUndo());
    Click(w->BAkzeptieren);
    QVERIFY(!grid()->undoStack().canUndo());
    focusGrid(grid(), 2, 2);
    keys(QKeySequence::Undo);
    QCOMPARE(values(), QStringList(25, QStringLiteral("0")));

    typeLine(QStringLiteral("42"));
    QVERIFY(QFile::copy(QStringLiteral(KANTREL_TEST_DATA "/example_matrix.txt"), "Data/m.txt"));
    Click(w->RBIm);
    QVERIFY(TypeInto(w->EDatei, QStringLiteral("m")));
    Click(w->BImport);
    QCOMPARE(boxes->boxes.back().kind, BoxKind::Message);
    QVERIFY(!grid()->undoStack().canUndo());
}

void TestGridEditing::tooLargeStepAsksFirst() {
    // 5000 x 5000 cells hold 100 MB, more than the history keeps.
    w->SEKnoten->setValue(5000);
    Click(w->BAkzeptieren);
    focusGrid(grid(), 2, 2);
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
    QVERIFY(!grid()->undoStack().canUndo());
}

void TestGridEditing::historyDropsTheOldestSteps() {
    IntegerCells cells(0, 0);
    cells.resize(100, 100);
    const std::size_t stepBytes = BlockChange(cells.saveBlock(QRect(0, 0, 10, 10))).bytes();
    GridHistory history(cells, 3 * stepBytes, nullptr);
    // Five steps, each writing its number into its own block.
    for (int step = 1; step <= 5; ++step) {
        const QRect block(10 * step, 0, 10, 10);
        auto before = std::make_unique<BlockChange>(cells.saveBlock(block));
        cells.fill(block, QString::number(step));
        history.record(QString::number(step), std::move(before));
        QVERIFY(history.bytesHeld() <= history.budget());
    }
    QCOMPARE(history.stack().count(), 3);
    while (history.stack().canUndo()) history.stack().undo();
    // Steps 3 to 5 are undone, 1 and 2 are kept for good.
    QCOMPARE(cells.text(10, 0), QStringLiteral("1"));
    QCOMPARE(cells.text(20, 0), QStringLiteral("2"));
    for (const int col : {30, 40, 50}) QCOMPARE(cells.text(col, 9), QStringLiteral("0"));
    while (history.stack().canRedo()) history.stack().redo();
    QCOMPARE(cells.text(59, 9), QStringLiteral("5"));

    // A step larger than the whole budget is not kept, nor is anything before it.
    auto huge = std::make_unique<BlockChange>(cells.saveBlock(QRect(0, 0, 100, 100)));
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
    QTest::newRow("page down") << false << QPoint(3, 2) << QKeyCombination(Qt::Key_PageDown)
                               << QPoint(3, 6);
    QTest::newRow("page up") << false << QPoint(3, 6) << QKeyCombination(Qt::Key_PageUp)
                             << QPoint(3, 2);
    QTest::newRow("enter") << false << middle << QKeyCombination(Qt::Key_Return) << QPoint(4, 5);
    QTest::newRow("shift+enter") << false << middle
                                 << QKeyCombination(Qt::ShiftModifier, Qt::Key_Return)
                                 << QPoint(4, 3);
    QTest::newRow("enter on the last row")
        << false << QPoint(4, 6) << QKeyCombination(Qt::Key_Enter) << QPoint(4, 6);
    QTest::newRow("names: down") << true << QPoint(1, 2) << QKeyCombination(Qt::Key_Down)
                                 << QPoint(1, 3);
    QTest::newRow("names: enter") << true << QPoint(1, 2) << QKeyCombination(Qt::Key_Return)
                                  << QPoint(1, 3);
    QTest::newRow("names: ctrl+end")
        << true << QPoint(1, 2) << QKeyCombination(Qt::ControlModifier, Qt::Key_End)
        << QPoint(1, 5);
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
    QTest::newRow("names: F2 edits") << true
                                     << "\x02"
                                        "x\r"
                                     << "Dx" << 5;
    QTest::newRow("names: Escape cancels") << true << "Bonn\x1b"
                                           << "D" << 4;
}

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
    QTest::newRow("a name several nodes have, asked again and again")
        << QStringList{"Ort", "Ort", "Ort"} << QList<int>{2, 5, 2} << QStringList{};
    QTest::newRow("no such node") << QStringList{"Zürich"} << QList<int>{0}
                                  << QStringList{QStringLiteral("Es gibt keinen Knoten „Zürich“.")};
    QTest::newRow("number outside 1 to 5")
        << QStringList{"6"} << QList<int>{0}
        << QStringList{QStringLiteral("Es gibt keinen Knoten „6“.")};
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
        QCOMPARE(boxes->boxes.at(i == 0 ? 0 : boxes->boxes.size() - 1).kind, BoxKind::Input);
        const QPoint expected = nodes[i] == 0 ? QPoint(3, 2) : QPoint(nodes[i] + 1, nodes[i] + 1);
        QCOMPARE(grid()->currentCell(), expected);
    }
    QStringList shown;
    for (const BoxRecorder::Box& box : boxes->boxes)
        if (box.kind == BoxKind::Message) shown << box.text;
    QCOMPARE(shown, messages);
    QCOMPARE(boxes->boxes.front().text, QStringLiteral("Knoten-Nummer oder Name:"));
}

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
    w->SEKnoten->setValue(9999);
    Click(w->BAkzeptieren);
    grid()->setCell(10000, 10000, QStringLiteral("3"));
    focusGrid(grid(), 2, 2);
    PressKey(Qt::Key_F3);
    QCOMPARE(grid()->currentCell(), QPoint(10000, 10000));
    QVERIFY(grid()->viewport()->rect().contains(grid()->visualRect(grid()->currentIndex())));
}

QTEST_MAIN(TestGridEditing)
#include "tst_gridediting.moc"
