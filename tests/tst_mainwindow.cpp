/*
 * Drives the running program through clicks and key presses, then compares what the controls show
 * with what the document holds. The init and cleanup slots start and stop the program around each
 * test and each data row, so no test builds on what another left behind. Message boxes go to a
 * recorder, which the tests use to check text, kind and number, and to set the answer to a
 * question beforehand. Matrix cells are addressed column first, and node k sits in column k + 1
 * and row k + 1, behind two header columns and rows.
 */
#include <QClipboard>
#include <QDir>
#include <QFileDialog>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>

#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "ScratchDirectory.h"
#include "document/GraphDocument.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/Command.h"
#include "toolkit/Controls.h"
#include "toolkit/FileDialog.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// The main window through its real controls: start state, file mode, node count,
// names panel, simple commands and the general error box.
class TestMainWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void startState();
    // Qt Test pairs a slot ending in _data with its namesake by name alone: the first fills the
    // rows, the second runs once per row. Renaming one without the other breaks the pair.
    void controlsArePlacedAsDesigned_data();
    void controlsArePlacedAsDesigned();
    void lockPanelLiesAboveEverything();
    void tabOrder();
    void fileModeSwitch();
    void akzeptieren_data();
    void akzeptieren();
    void nodeCountFieldSteps();
    void nodeCountFieldStepsFromTheTypedNumber_data();
    void nodeCountFieldStepsFromTheTypedNumber();
    void leavingTheGridRepairsOnceWithOneMessage();
    void namesPanelOpensWithTheNames();
    void renameAndApply();
    void renameThenToggleDiscards();
    void akzeptierenRefillsTheOpenPanel();
    void emptyNameLeavesHeadersEmpty();
    void infoAndBrowseMessages();
    void uncaughtErrorReachesTheErrorBox();
    void closingByTheTitleBar();
    void closingAsksWhenChangesWereNotExported_data();
    void closingAsksWhenChangesWereNotExported();
    void closingUnderTheLockIsRefused();
    void editsTakeAnyLength_data();
    void editsTakeAnyLength();
    void radioCaptionFitsItsPlace_data();
    void radioCaptionFitsItsPlace();
    void qtsOwnTextsAreGerman();

private:
    // One holder serves all tests. The dot reaches the holder itself (start, stop, window), the
    // arrow reaches the program it runs, so program.start() and program->start() are different
    // calls.
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    // Borrowed from the holder and fetched again in init(), as is the recorder below. Neither is
    // deleted here.
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;

    QString matrixCell(int col, int row) const { return w->SGMatrix->cell(col, row); }
};

// Qt Test calls this before every test function and again before every data row. The pointers are
// taken only after start() has succeeded.
void TestMainWindow::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
}

void TestMainWindow::cleanup() {
    program.stop();
}

// Pins down what the user meets first: a window of fixed size in export mode, five nodes named A
// to E, all weights zero, both panels hidden and no box shown.
void TestMainWindow::startState() {
    QCOMPARE(w->windowTitle(), QStringLiteral("Kantrel"));
    QCOMPARE(w->size(), QSize(800, 600));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(w->minimumSize(), w->maximumSize());
    QVERIFY(!(w->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(w->RBEx->isChecked());
    QVERIFY(!w->RBIm->isChecked());
    QVERIFY(w->BExMatrix->isVisible());
    QVERIFY(w->BExList->isVisible());
    QVERIFY(!w->BImport->isVisible());
    QVERIFY(!w->NamenFrame1->isVisible());
    QVERIFY(!w->PWFrame1->isVisible());
    QCOMPARE(w->SEKnoten->text(), QStringLiteral("5"));
    QVERIFY(w->EDatei->text().isEmpty());
    // Five nodes plus two header columns make 7. The rows count the same way.
    QCOMPARE(w->SGMatrix->cells().colCount(), 7);
    QCOMPARE(w->SGMatrix->cells().rowCount(), 7);
    // Row 0 and column 0 carry the names, row 1 and column 1 the numbers. For k = 3 the name C is
    // in (4, 0) and (0, 4), the number 3 in (4, 1) and (1, 4).
    for (int k = 1; k <= 5; ++k) {
        const QString name(QChar(u'A' + k - 1));
        QCOMPARE(matrixCell(k + 1, 0), name);
        QCOMPARE(matrixCell(0, k + 1), name);
        QCOMPARE(matrixCell(k + 1, 1), QString::number(k));
        QCOMPARE(matrixCell(1, k + 1), QString::number(k));
        for (int r = 2; r < 7; ++r) QCOMPARE(matrixCell(k + 1, r), QStringLiteral("0"));
    }
    // The four corner cells where the header rows and columns cross belong to no node and stay
    // empty.
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 2; ++r) QVERIFY(matrixCell(c, r).isEmpty());
    QVERIFY(boxes->boxes.empty());
}

// The rects are compared with geometry(), which counts from the parent widget's corner. For a
// control inside another one they are therefore not window coordinates.
void TestMainWindow::controlsArePlacedAsDesigned_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("caption");
    QTest::newRow("Label1") << "Label1" << QRect(632, 8, 133, 24) << "Adjazenzmatrix:";
    QTest::newRow("Label2") << "Label2" << QRect(600, 112, 135, 20) << "Anzahl der Knoten:";
    QTest::newRow("Label3") << "Label3" << QRect(600, 208, 54, 13) << "Dateiname:";
    QTest::newRow("Bevel1") << "Bevel1" << QRect(600, 197, 193, 3) << "";
    QTest::newRow("Bevel2") << "Bevel2" << QRect(599, 285, 193, 3) << "";
    QTest::newRow("SGMatrix") << "SGMatrix" << QRect(8, 8, 585, 585) << "";
    QTest::newRow("SEKnoten") << "SEKnoten" << QRect(736, 112, 57, 22) << "";
    QTest::newRow("BAkzeptieren") << "BAkzeptieren" << QRect(600, 136, 193, 25) << "Akzeptieren";
    QTest::newRow("GBDateiModus") << "GBDateiModus" << QRect(600, 40, 193, 57) << "Datei-Modus:";
    QTest::newRow("RBEx") << "RBEx" << QRect(56, 16, 73, 17) << "Exportieren";
    QTest::newRow("RBIm") << "RBIm" << QRect(56, 32, 73, 17) << "Importieren";
    QTest::newRow("BExMatrix") << "BExMatrix" << QRect(600, 248, 97, 25) << "Export als Matrix";
    QTest::newRow("BExList") << "BExList" << QRect(696, 248, 97, 25) << "Export als Liste";
    // Import takes the place of both export buttons: it spans 600 to 793, just as they do together
    // (600 to 697 and 696 to 793). They can share the place because only one mode's buttons are
    // visible at a time.
    QTest::newRow("BImport") << "BImport" << QRect(600, 248, 193, 25) << "Import von Matrix/Liste";
    QTest::newRow("BInfo") << "BInfo" << QRect(776, 12, 17, 17) << "(c)";
    QTest::newRow("BeEnde") << "BeEnde" << QRect(600, 568, 201, 25) << "Schließen";
    QTest::newRow("BSchutz") << "BSchutz" << QRect(600, 12, 17, 17) << "#";
    QTest::newRow("BKnotenUmbenennen")
        << "BKnotenUmbenennen" << QRect(600, 168, 193, 17) << "Knoten umbenennen (+/-)";
    QTest::newRow("NamenFrame1") << "NamenFrame1" << QRect(600, 304, 193, 249) << "";
    QTest::newRow("BGetName") << "BGetName" << QRect(664, 208, 129, 17) << "Durchsuchen...";
    QTest::newRow("EDatei") << "EDatei" << QRect(600, 224, 193, 21) << "";
    // One pixel larger each way than the 800 x 600 window, so the panel covers all of it.
    QTest::newRow("PWFrame1") << "PWFrame1" << QRect(0, 0, 801, 601) << "";
}

void TestMainWindow::controlsArePlacedAsDesigned() {
    QFETCH(QString, name);
    QFETCH(QRect, rect);
    QFETCH(QString, caption);
    // The search goes through all levels below the window, so controls inside the group box or a
    // panel are found as well. It relies on the object names being set.
    auto* control = w->findChild<QWidget*>(name);
    QVERIFY(control);
    QCOMPARE(control->geometry(), rect);
    // The caption is compared only for buttons, labels and group boxes. For other widgets the
    // column is not looked at.
    if (auto* button = qobject_cast<QAbstractButton*>(control)) QCOMPARE(button->text(), caption);
    if (auto* label = qobject_cast<QLabel*>(control)) QCOMPARE(label->text(), caption);
    if (auto* box = qobject_cast<QGroupBox*>(control)) QCOMPARE(box->title(), caption);
    // Every caption fits its place, the radio buttons' included.
    if (auto* radio = qobject_cast<QRadioButton*>(control))
        QVERIFY(radio->sizeHint().width() <= rect.width());
}

void TestMainWindow::lockPanelLiesAboveEverything() {
    // Child widgets stack in the order of children(): the last one is on top.
    QList<QWidget*> controls;
    // Dialogs and other windows may have the main window as parent too, but they do not stack with
    // its controls, so they are left out of the list.
    for (QObject* child : w->children())
        if (auto* widget = qobject_cast<QWidget*>(child); widget && !widget->isWindow())
            controls << widget;
    QCOMPARE(controls.last(), w->PWFrame1);
    QVERIFY(controls.indexOf(w->Label1) < controls.indexOf(w->SGMatrix));
    QVERIFY(controls.indexOf(w->Bevel2) < controls.indexOf(w->SGMatrix));
}

// Starts on the grid and presses Tab once for each expected name, noting where the focus lands. A
// new control in the tab chain needs both a new name in the list and a higher loop count.
void TestMainWindow::tabOrder() {
    w->SGMatrix->setFocus();
    QTRY_VERIFY(w->SGMatrix->hasFocus());
    QStringList visited;
    for (int i = 0; i < 11; ++i) {
        PressKey(Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        // The spin field's focus goes to its line edit.
        while (focus && focus->objectName().isEmpty()) focus = focus->parentWidget();
        // A dash stands for no focus at all, so a lost focus shows up as a difference in the list.
        visited << (focus ? focus->objectName() : QStringLiteral("-"));
    }
    // Only the checked radio button takes part; hidden controls are skipped.
    QCOMPARE(visited,
             (QStringList{"SEKnoten", "BAkzeptieren", "RBEx", "EDatei", "BExMatrix", "BExList",
                          "BeEnde", "BInfo", "BSchutz", "BKnotenUmbenennen", "BGetName"}));
}

// Goes to import and back twice, first with the names panel closed, then with it open. The node
// controls stay visible but are disabled, while the export and import buttons trade visibility.
void TestMainWindow::fileModeSwitch() {
    Click(w->RBIm);
    QVERIFY(w->RBIm->isChecked());
    QVERIFY(!w->SEKnoten->isEnabled());
    QVERIFY(!w->BAkzeptieren->isEnabled());
    QVERIFY(!w->BKnotenUmbenennen->isEnabled());
    QVERIFY(!w->BExMatrix->isVisible());
    QVERIFY(!w->BExList->isVisible());
    QVERIFY(w->BImport->isVisible());
    Click(w->RBEx);
    QVERIFY(w->SEKnoten->isEnabled());
    QVERIFY(w->BAkzeptieren->isEnabled());
    QVERIFY(w->BKnotenUmbenennen->isEnabled());
    QVERIFY(w->BExMatrix->isVisible());
    QVERIFY(w->BExList->isVisible());
    QVERIFY(!w->BImport->isVisible());

    // Import mode hides an open names panel; export mode does not show it again.
    Click(w->BKnotenUmbenennen);
    QVERIFY(w->NamenFrame1->isVisible());
    Click(w->RBIm);
    QVERIFY(!w->NamenFrame1->isVisible());
    Click(w->RBEx);
    QVERIFY(!w->NamenFrame1->isVisible());
}

// The text left in the field and the node count are separate columns because they can differ: an
// empty field stays empty, yet counts as 1.
void TestMainWindow::akzeptieren_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("afterLeaving");
    QTest::addColumn<int>("nodes");
    QTest::newRow("zero becomes 1") << "0"
                                    << "1" << 1;
    QTest::newRow("empty reads as 1") << ""
                                      << "" << 1;
    QTest::newRow("ordinary") << "12"
                              << "12" << 12;
    QTest::newRow("negative becomes 1") << "-5"
                                        << "1" << 1;
    // The fifth key has no effect, so 12345 arrives as 1234. The number is cut by length and not
    // lowered to the field's maximum of 9999.
    QTest::newRow("four characters at most") << "12345"
                                             << "1234" << 1234;
    QTest::newRow("letters cannot be typed") << "3a"
                                             << "3" << 3;
}

void TestMainWindow::akzeptieren() {
    QFETCH(QString, typed);
    QFETCH(QString, afterLeaving);
    QFETCH(int, nodes);
    // A weight that must be gone afterwards: accepting a node count starts a new matrix of zeros
    // and does not carry over the old weights.
    w->SGMatrix->setCell(2, 2, QStringLiteral("9"));
    QVERIFY(TypeInto(w->SEKnoten, typed));
    // The click also moves the focus out of the field, and by the time it has acted an
    // out-of-range number has been replaced in the field: 0 and -5 both show as 1.
    Click(w->BAkzeptieren);
    QCOMPARE(w->SEKnoten->text(), afterLeaving);
    QCOMPARE(NodeCount(), nodes);
    QCOMPARE(w->SGMatrix->cells().colCount(), nodes + 2);
    QCOMPARE(matrixCell(2, 2), QStringLiteral("0"));
    // The last node's number sits in the last column: with 12 nodes, column 13 of 14, counted from
    // 0, holds 12.
    QCOMPARE(matrixCell(nodes + 1, 1), QString::number(nodes));
    QVERIFY(boxes->boxes.empty());
}

// The value stays within 1 to 9999, whether it is reached by keys or set from code: a step at
// either end changes nothing, and setValue(20000) gives 9999.
void TestMainWindow::nodeCountFieldSteps() {
    QVERIFY(TypeInto(w->SEKnoten, "9998"));
    PressKey(Qt::Key_Up);
    QCOMPARE(w->SEKnoten->value(), 9999);
    PressKey(Qt::Key_Up);
    QCOMPARE(w->SEKnoten->value(), 9999);
    QVERIFY(TypeInto(w->SEKnoten, "2"));
    PressKey(Qt::Key_Down);
    PressKey(Qt::Key_Down);
    QCOMPARE(w->SEKnoten->value(), 1);
    w->SEKnoten->setValue(20000);
    QCOMPARE(w->SEKnoten->value(), 9999);
}

// The step is added to the number as typed, and only the result is brought into 1 to 9999. For 0
// and Up this gives 0 + 1 = 1; raising the 0 to 1 first would give 2.
void TestMainWindow::nodeCountFieldStepsFromTheTypedNumber_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("shown");
    QTest::newRow("0, up") << "0" << Qt::Key_Up << "1";
    QTest::newRow("0, down") << "0" << Qt::Key_Down << "1";
    QTest::newRow("0, page up") << "0" << Qt::Key_PageUp << "10";
    QTest::newRow("-5, up") << "-5" << Qt::Key_Up << "1";
    // The page keys step by 10: -5 + 10 = 5. Correcting -5 to 1 before the step would end at 11.
    QTest::newRow("-5, page up") << "-5" << Qt::Key_PageUp << "5";
    // -999 - 10 = -1009, which is raised to 1.
    QTest::newRow("-999, page down") << "-999" << Qt::Key_PageDown << "1";
    QTest::newRow("5, down") << "5" << Qt::Key_Down << "4";
    QTest::newRow("+7, down") << "+7" << Qt::Key_Down << "6";
    QTest::newRow("1, down") << "1" << Qt::Key_Down << "1";
    QTest::newRow("9999, up") << "9999" << Qt::Key_Up << "9999";
    // 9995 + 10 = 10005, which is lowered to 9999.
    QTest::newRow("9995, page up") << "9995" << Qt::Key_PageUp << "9999";
    // An empty field and a sign alone read as 1.
    QTest::newRow("empty, up") << "" << Qt::Key_Up << "2";
    QTest::newRow("sign alone, up") << "-" << Qt::Key_Up << "2";
}

void TestMainWindow::nodeCountFieldStepsFromTheTypedNumber() {
    QFETCH(QString, typed);
    QFETCH(Qt::Key, key);
    QFETCH(QString, shown);
    QVERIFY(TypeInto(w->SEKnoten, typed));
    // While the focus is in the field the typed text stands uncorrected, even when it is out of
    // range. Without this the step would not start from the typed number.
    QCOMPARE(w->SEKnoten->text(), typed);
    PressKey(key);
    QCOMPARE(w->SEKnoten->text(), shown);
    QCOMPARE(w->SEKnoten->value(), shown.toInt());
}

// Three wrong cells must give one message, not three, and going from cell to cell inside the grid
// must not set off the check. The negative weight is an integer and has to survive.
void TestMainWindow::leavingTheGridRepairsOnceWithOneMessage() {
    for (const QPoint cell : {QPoint(2, 2), QPoint(4, 3), QPoint(6, 6)})
        QVERIFY(TypeIntoCell(w->SGMatrix, cell.x(), cell.y(), "q1"));
    QVERIFY(TypeIntoCell(w->SGMatrix, 3, 2, "-5"));
    Click(w->BInfo);
    // The button's own box follows the repair message, so the test looks at the first text and at
    // a count instead of comparing the whole list.
    QCOMPARE(boxes->texts().first(),
             QStringLiteral("Bitte nur Integer-Zahlen in die Matrix eintragen!"));
    QCOMPARE(boxes->texts().count(u"Bitte nur Integer-Zahlen in die Matrix eintragen!"), 1);
    QCOMPARE(boxes->boxes.front().caption, QStringLiteral("Kantrel"));
    QCOMPARE(matrixCell(2, 2), QStringLiteral("0"));
    QCOMPARE(matrixCell(4, 3), QStringLiteral("0"));
    QCOMPARE(matrixCell(6, 6), QStringLiteral("0"));
    QCOMPARE(matrixCell(3, 2), QStringLiteral("-5"));

    // Moving on inside the window without the grid runs no check.
    boxes->clear();
    Click(w->EDatei);
    QVERIFY(boxes->boxes.empty());
}

// The panel has a header row and one row per node, hence 6 rows for 5 nodes: the index in column
// 0, the name in column 1. The same button opens and closes it.
void TestMainWindow::namesPanelOpensWithTheNames() {
    Click(w->BKnotenUmbenennen);
    QVERIFY(w->NamenFrame1->isVisible());
    StringGrid* names = w->NamenFrame1->SGNamen;
    QCOMPARE(names->cells().colCount(), 2);
    QCOMPARE(names->cells().rowCount(), 6);
    QCOMPARE(names->cell(0, 0), QStringLiteral("Knoten-Index"));
    QCOMPARE(names->cell(1, 0), QStringLiteral("Knoten-Name"));
    for (int k = 1; k <= 5; ++k) {
        QCOMPARE(names->cell(0, k), QString::number(k));
        QCOMPARE(names->cell(1, k), QString(QChar(u'A' + k - 1)));
    }
    QCOMPARE(w->NamenFrame1->BNamenOK->text(), QStringLiteral("Namen übernehmen"));
    Click(w->BKnotenUmbenennen);
    QVERIFY(!w->NamenFrame1->isVisible());
}

// Follows one name through three ways of counting: node 2 is row 2 in the panel, column and row 3
// in the matrix, and index 1 in Knotennamen.
void TestMainWindow::renameAndApply() {
    Click(w->BKnotenUmbenennen);
    StringGrid* names = w->NamenFrame1->SGNamen;
    QVERIFY(FocusCell(names, 1, 2));
    // Typing into the focused cell replaces its content: the result is Bonn, not BBonn.
    TypeKeys("Bonn");
    // The click on the button ends the edit first.
    Click(w->NamenFrame1->BNamenOK);
    QCOMPARE(matrixCell(3, 0), QStringLiteral("Bonn"));
    QCOMPARE(matrixCell(0, 3), QStringLiteral("Bonn"));
    // Only the name changes; the number beneath it stays.
    QCOMPARE(matrixCell(3, 1), QStringLiteral("2"));
    QCOMPARE(Knotennamen[1], std::string("Bonn"));
    QVERIFY(!w->NamenFrame1->isVisible());
}

// Closing the panel with its toggle button drops the edit. The old name must be back in the
// panel's own grid as well as in the matrix and in Knotennamen.
void TestMainWindow::renameThenToggleDiscards() {
    Click(w->BKnotenUmbenennen);
    StringGrid* names = w->NamenFrame1->SGNamen;
    QVERIFY(FocusCell(names, 1, 2));
    TypeKeys("Bonn");
    Click(w->BKnotenUmbenennen);
    QVERIFY(!w->NamenFrame1->isVisible());
    QCOMPARE(names->cell(1, 2), QStringLiteral("B"));
    QCOMPARE(matrixCell(3, 0), QStringLiteral("B"));
    QCOMPARE(Knotennamen[1], std::string("B"));
}

void TestMainWindow::akzeptierenRefillsTheOpenPanel() {
    Click(w->BKnotenUmbenennen);
    // An edit that was never applied. Accepting a new node count fills the open panel afresh, so
    // this text must give way to A.
    w->NamenFrame1->SGNamen->setCell(1, 1, QStringLiteral("edited"));
    QVERIFY(TypeInto(w->SEKnoten, "8"));
    Click(w->BAkzeptieren);
    QVERIFY(w->NamenFrame1->isVisible());
    // Eight nodes and the header row.
    QCOMPARE(w->NamenFrame1->SGNamen->cells().rowCount(), 9);
    QCOMPARE(w->NamenFrame1->SGNamen->cell(1, 1), QStringLiteral("A"));
    QCOMPARE(w->NamenFrame1->SGNamen->cell(1, 8), QStringLiteral("H"));
    QCOMPARE(w->NamenFrame1->SGNamen->cell(0, 8), QStringLiteral("8"));
}

// An empty name is taken as it is, with no default letter put in its place. Node 4 has its headers
// in column 5 and row 5 and its entry at index 3.
void TestMainWindow::emptyNameLeavesHeadersEmpty() {
    Click(w->BKnotenUmbenennen);
    w->NamenFrame1->SGNamen->setCell(1, 4, QString());
    Click(w->NamenFrame1->BNamenOK);
    QVERIFY(matrixCell(5, 0).isEmpty());
    QVERIFY(matrixCell(0, 5).isEmpty());
    QCOMPARE(Knotennamen[3], std::string());
}

void TestMainWindow::infoAndBrowseMessages() {
    Click(w->BInfo);
    Click(w->BGetName);
    QCOMPARE(boxes->boxes.size(), std::size_t(2));
    QVERIFY(boxes->texts()[0].startsWith(QStringLiteral("Kantrel")));
    QCOMPARE(boxes->texts()[1], QStringLiteral("Funktion noch nicht verfügbar!"));
    for (const auto& box : boxes->boxes) {
        QCOMPARE(box.kind, BoxKind::Message);
        QCOMPARE(box.caption, QStringLiteral("Kantrel"));
    }
}

// RunCommand turns an exception into an error box instead of letting it out. A full stop is added
// only where the text lacks one, and running out of memory gets a text of its own.
void TestMainWindow::uncaughtErrorReachesTheErrorBox() {
    RunCommand([] { throw std::runtime_error("Datei nicht gefunden"); });
    RunCommand([] { throw std::runtime_error("Schon mit Punkt."); });
    RunCommand([] { throw std::bad_alloc(); });
    QCOMPARE(boxes->texts(), (QStringList{"Datei nicht gefunden.", "Schon mit Punkt.",
                                          "Zu wenig Arbeitsspeicher."}));
    for (const auto& box : boxes->boxes) {
        QCOMPARE(box.kind, BoxKind::Error);
        QCOMPARE(box.caption, QStringLiteral("Kantrel"));
    }
    // The busy pointer must be taken back even when the command ended by throwing.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // While a command works, the pointer shows it is busy.
    Qt::CursorShape during = Qt::ArrowCursor;
    // The shape has to be read from inside the command, because the override is gone once
    // RunCommand returns. The arrow it starts from makes the comparison fail if the command never
    // ran.
    RunCommand([&] { during = QApplication::overrideCursor()->shape(); });
    QCOMPARE(during, Qt::WaitCursor);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    // The window goes on working.
    boxes->clear();
    Click(w->BGetName);
    QCOMPARE(boxes->texts(), QStringList{"Funktion noch nicht verfügbar!"});
}

void TestMainWindow::closingByTheTitleBar() {
    QVERIFY(w->close());
    QVERIFY(!w->isVisible());
}

// The window stays open only when the question was asked and answered with Nein. Rows that expect
// no question have the answer set to false, so an unexpected question would also keep the window
// open.
void TestMainWindow::closingAsksWhenChangesWereNotExported_data() {
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closed");

    QTest::newRow("nothing changed") << QStringList{} << false << false << true;
    QTest::newRow("weight typed, Nein") << QStringList{"type"} << false << true << false;
    QTest::newRow("weight typed, Ja") << QStringList{"type"} << true << true << true;
    QTest::newRow("weight pasted") << QStringList{"paste"} << false << true << false;
    QTest::newRow("names applied") << QStringList{"rename"} << false << true << false;
    QTest::newRow("exported since") << QStringList{"type", "export"} << false << false << true;
    QTest::newRow("reset since") << QStringList{"type", "Akzeptieren"} << false << false << true;
    // The export comes first to provide something to import. The weight typed after it is the
    // change that the import has to settle.
    QTest::newRow("imported since")
        << QStringList{"export", "type", "import"} << false << false << true;
    // The same two steps as in "exported since", the other way round: only an export after the
    // last change counts.
    QTest::newRow("typed after the export")
        << QStringList{"export", "type"} << false << true << false;
}

void TestMainWindow::closingAsksWhenChangesWereNotExported() {
    QFETCH(QStringList, steps);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closed);
    ScratchDirectory dir;
    QVERIFY(dir.ready());
    w->EDatei->setText(QStringLiteral("g"));
    for (const QString& step : steps) {
        if (step == "type") {
            QVERIFY(TypeIntoCell(w->SGMatrix, 3, 2, "7"));
        } else if (step == "paste") {
            w->SGMatrix->setFocus();
            // The tab separates two cells of one row. The second value must land in (3, 2), which
            // shows that the paste spreads over columns.
            QGuiApplication::clipboard()->setText(QStringLiteral("1\t2"));
            QTest::keySequence(w->SGMatrix, QKeySequence::Paste);
            QCOMPARE(matrixCell(3, 2), QStringLiteral("2"));
        } else if (step == "rename") {
            Click(w->BKnotenUmbenennen);
            // Setting the cell only fills in the panel; the button in the next step applies the
            // name and so makes it a change.
            w->NamenFrame1->SGNamen->setCell(1, 2, QStringLiteral("Bonn"));
            Click(w->NamenFrame1->BNamenOK);
        } else if (step == "export") {
            Click(w->BExMatrix);
        } else if (step == "Akzeptieren") {
            Click(w->BAkzeptieren);
        } else if (step == "import") {
            // The import button is hidden in export mode, so the mode has to be switched before it
            // can be clicked.
            Click(w->RBIm);
            Click(w->BImport);
        }
    }
    // Drops what the steps themselves reported, such as the export's message, so that the counts
    // below cover the closing alone.
    boxes->clear();
    boxes->answer = answer;
    // Both ways of closing: the button and the title bar.
    for (const bool byButton : {true, false}) {
        if (byButton)
            Click(w->BeEnde);
        else
            w->close();
        // A second question for the same closing would fail here, just as a missing one would.
        QCOMPARE(boxes->boxes.size(), std::size_t(asked ? 1 : 0));
        if (asked) {
            QCOMPARE(boxes->boxes[0].kind, BoxKind::Question);
            QCOMPARE(
                boxes->boxes[0].text,
                QStringLiteral("Die Änderungen wurden noch nicht exportiert. Trotzdem schließen?"));
        }
        QCOMPARE(!w->isVisible(), closed);
        boxes->clear();
        // A closed window has to come back before the next way of closing can be tried. The change
        // outlives this: the row "weight typed, Ja" expects the question on the second pass too.
        if (closed) QVERIFY(program->start());
    }
}

// The weight typed first would normally bring up the question. Under the lock the closing is
// refused outright, without asking.
void TestMainWindow::closingUnderTheLockIsRefused() {
    QVERIFY(TypeIntoCell(w->SGMatrix, 3, 2, "7"));
    QVERIFY(program->activateLock(QString()));
    QVERIFY(!w->close());
    QVERIFY(w->isVisible());
    QVERIFY(boxes->boxes.empty());
}

void TestMainWindow::editsTakeAnyLength_data() {
    QTest::addColumn<QString>("edit");
    QTest::newRow("file name") << "EDatei";
    QTest::newRow("lock password") << "PW";
    QTest::newRow("new password") << "SPW";
}

void TestMainWindow::editsTakeAnyLength() {
    QFETCH(QString, edit);
    auto* field = w->findChild<QLineEdit*>(edit);
    // Not every field belongs to the main window, so a name not found there is looked up in the
    // dialog.
    if (!field) field = program->windows.schutzForm->findChild<QLineEdit*>(edit);
    QVERIFY(field);
    // Longer than Qt's default limit of 32767 characters.
    const QString text(40'000, u'x');
    if (auto* password = qobject_cast<PasswordField*>(field)) {
        // A password field holds its text apart: it comes in as the user's keys do.
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(password, QKeySequence::Paste);
        // The two extra keys check that typing still works past the limit: 40,000 pasted
        // characters plus 2 typed ones.
        QTest::keyClicks(password, "yz");
        QCOMPARE(password->password(), text + "yz");
        return;
    }
    field->setText(text);
    QCOMPARE(field->text(), text);
    // Moves the cursor behind the last character without selecting, so that the keys append to the
    // text and replace nothing.
    field->end(false);
    QTest::keyClicks(field, "yz");
    QCOMPARE(field->text(), text + "yz");
}

void TestMainWindow::radioCaptionFitsItsPlace_data() {
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("narrowed");
    QTest::newRow("Exportieren") << "Exportieren" << true;
    QTest::newRow("Importieren") << "Importieren" << true;
    // The counterpart to the two rows above: where the caption fits anyway, the font must not be
    // touched.
    QTest::newRow("a short caption keeps its font") << "Ja" << false;
}

void TestMainWindow::radioCaptionFitsItsPlace() {
    QFETCH(QString, caption);
    QFETCH(bool, narrowed);
    // Start-up has set the program's style and font.
    QWidget parent;
    // The widths below depend on the font, so a wrong family should fail here and not as a
    // puzzling difference in pixels.
    QCOMPARE(QFontInfo(parent.font()).family(), QStringLiteral("Liberation Sans"));
    const QRect rect(56, 16, 73, 17);
    QRadioButton* radio = MakeRadio(&parent, "RBTest", rect, caption);
    QCOMPARE(radio->objectName(), QStringLiteral("RBTest"));
    QCOMPARE(radio->geometry(), rect);
    QCOMPARE(radio->text(), caption);
    // The message gives the actual width when the check fails.
    QVERIFY2(radio->sizeHint().width() <= rect.width(),
             qPrintable(QString::number(radio->sizeHint().width())));
    if (!narrowed) {
        QCOMPARE(radio->font(), parent.font());
        return;
    }
    // The same caption in the unchanged font must be too wide for the place; otherwise there would
    // have been no reason to narrow it.
    QRadioButton plain(caption, &parent);
    QVERIFY(plain.sizeHint().width() > rect.width());
    // Narrowed just enough: one step less would not fit.
    QFont wider = radio->font();
    QVERIFY(wider.stretch() < 100);
    // The chosen stretch must be the largest that fits. If MakeRadio settled on 90, a button at 91
    // would have to need more than 73 pixels.
    wider.setStretch(wider.stretch() + 1);
    plain.setFont(wider);
    QVERIFY(plain.sizeHint().width() > rect.width());
}

// Checks that Qt's own translations are loaded, in two places the program does not word itself:
// the edit menu and the file dialog.
void TestMainWindow::qtsOwnTextsAreGerman() {
    // The line edits' context menu, with the key names it gives.
    const std::unique_ptr<QMenu> menu(w->EDatei->createStandardContextMenu());
    QStringList actions;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator()) actions << action->text();
    // In an action's text the ampersand marks the access key and the tab divides the name from the
    // shortcut, so the key name Strg is checked along with the wording.
    QCOMPARE(actions.mid(0, 3), (QStringList{"&Rückgängig\tStrg+Z", "Wieder&herstellen\tStrg+Y",
                                             "&Ausschneiden\tStrg+X"}));
    // The file dialog as the program shows it, with Qt's own controls.
    QStringList shown;
    // Must be queued before AskFileName, which does not return while the dialog is open. The timer
    // then fires in the dialog's own event loop, reads the labels and closes the dialog.
    QTimer::singleShot(0, this, [&shown] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        // These are the object names Qt gives the labels in its own file dialog. A native dialog
        // of the platform has no such widgets, and the list would stay empty.
        for (const char* name : {"lookInLabel", "fileNameLabel", "fileTypeLabel"})
            if (const auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
                shown << label->text();
        // Cancelling lets AskFileName return, and the check below expects it to report that no
        // file was chosen.
        dialog->reject();
    });
    QVERIFY(!AskFileName(FileDialogMode::Open, QStringLiteral("Importieren aus"),
                         QDir::currentPath(), {QStringLiteral("GraphML (*.graphml)")}));
    QCOMPARE(shown, (QStringList{"Suchen in:", "Datei&name:", "Dateien des Typs:"}));
}

// Provides main() with the application object and runs the slots. The moc file included after it
// is needed because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
