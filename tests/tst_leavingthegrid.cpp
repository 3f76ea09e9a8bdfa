#include <QContextMenuEvent>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "RunningProgram.h"
#include "document/IntegerCells.h"
#include "forms/UKantrel.h"
#include "forms/USchutzForm.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// The matrix grid's check on leaving: it runs when keyboard focus goes from the
// grid to another control of the window, by a click or by Tab, and the click then
// still does what it does. Focus that goes to another window (the activation
// dialog, a box, the context menu) is no leaving. Boxes here take the focus as the
// real ones do.
class TestLeavingTheGrid : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void clickActsAfterTheCheck_data();
    void clickActsAfterTheCheck();
    void nextClickGoesWhereItIsMade();
    void tabLeavesWithTheCheck();
    void anotherWindowIsNoLeaving();
    void boxesAndTheMenuAreNoLeaving();

private:
    // Types a non-number into cell (2, 2), which the check repairs.
    [[nodiscard]] bool typeNonNumber();

    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;
};

namespace {

const QString kRepaired = QStringLiteral("Bitte nur Integer-Zahlen in die Matrix eintragen!");

}  // namespace

void TestLeavingTheGrid::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
}

void TestLeavingTheGrid::cleanup() {
    program.stop();
}

bool TestLeavingTheGrid::typeNonNumber() {
    HELPER_VERIFY(TypeIntoCell(w->SGMatrix, 2, 2, QStringLiteral("abc")));
    HELPER_COMPARE(QApplication::focusWidget(), w->SGMatrix);
    boxes->modal = true;
    return true;
}

void TestLeavingTheGrid::clickActsAfterTheCheck_data() {
    QTest::addColumn<QString>("control");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QString>("effect");

    QTest::newRow("Export als Matrix")
        << "BExMatrix"
        << QStringList{kRepaired, "Die Matrix wurde in die Datei g.txt als Matrix geschrieben!"}
        << "file written";
    QTest::newRow("(c)") << "BInfo"
                         << QStringList{kRepaired,
                                        "Kantrel: Editor für die gewichtete "
                                        "Adjazenzmatrix eines Graphen"}
                         << "";
    QTest::newRow("Durchsuchen...")
        << "BGetName" << QStringList{kRepaired, "Funktion noch nicht verfügbar!"} << "";
    QTest::newRow("Akzeptieren") << "BAkzeptieren" << QStringList{kRepaired} << "3 nodes";
    QTest::newRow("Importieren") << "RBIm" << QStringList{kRepaired} << "import mode";
    QTest::newRow("#") << "BSchutz" << QStringList{kRepaired} << "dialog shown";
}

void TestLeavingTheGrid::clickActsAfterTheCheck() {
    QFETCH(QString, control);
    QFETCH(QStringList, messages);
    QFETCH(QString, effect);
    auto* target = w->findChild<QAbstractButton*>(control);
    QVERIFY(target);
    w->EDatei->setText(QStringLiteral("g"));
    w->SEKnoten->setValue(3);
    const auto effectSeen = [&] {
        if (effect == "file written") return QFile::exists(QStringLiteral("Data/g.txt"));
        if (effect == "3 nodes") return w->SGMatrix->cells().colCount() == 5;
        if (effect == "import mode") return w->BImport->isVisible();
        if (effect == "dialog shown") return program->windows.schutzForm->isVisible();
        return false;
    };
    QVERIFY(typeNonNumber());
    bool seenAtTheCheck = true;
    boxes->onBox = [&](const BoxRecorder::Box& box) {
        if (box.text == kRepaired) seenAtTheCheck = effectSeen();
    };

    PressInWindow(target);
    // Nothing shows while the button is held: a box now would take the release.
    QVERIFY(boxes->boxes.empty());
    ReleaseInWindow(target);
    QCOMPARE(boxes->texts(), messages);
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("0"));
    QVERIFY(!seenAtTheCheck);
    if (!effect.isEmpty()) QVERIFY(effectSeen());
    QVERIFY(!target->isDown());
}

void TestLeavingTheGrid::nextClickGoesWhereItIsMade() {
    // Nothing to repair and no box: the window must still let go of the control
    // whose click was held back, or the mouse's moves would go on going there.
    w->SGMatrix->setCell(3, 0, QStringLiteral("Hauptbahnhof Nord"));
    w->SGMatrix->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), w->SGMatrix);
    PressInWindow(w->BInfo);
    ReleaseInWindow(w->BInfo);
    QCOMPARE(boxes->texts(), QStringList{"Kantrel: Editor für die gewichtete Adjazenzmatrix "
                                         "eines Graphen"});

    // Resting on a long name shows its tooltip.
    QHeaderView* header = w->SGMatrix->horizontalHeader();
    const QPoint name =
        header->viewport()->mapTo(w, QPoint(header->sectionViewportPosition(1) + 10, 8));
    QTest::mouseMove(w->windowHandle(), name - QPoint(2, 0));
    QTest::mouseMove(w->windowHandle(), name);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY(QToolTip::text().contains(QStringLiteral("Hauptbahnhof Nord")));
}

void TestLeavingTheGrid::tabLeavesWithTheCheck() {
    QVERIFY(typeNonNumber());
    PressKey(Qt::Key_Tab);
    QCOMPARE(boxes->texts(), QStringList{kRepaired});
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("0"));
    QCOMPARE(QApplication::focusWidget(), w->SEKnoten);
}

void TestLeavingTheGrid::anotherWindowIsNoLeaving() {
    QVERIFY(typeNonNumber());
    TSchutzForm* dialog = program->windows.schutzForm;
    dialog->show();
    dialog->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    Click(dialog->SPW);
    QCOMPARE(QApplication::focusWidget(), dialog->SPW);
    QTest::keyClick(dialog->SPW, Qt::Key_Escape);
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w);
    // Back in the grid: it was never left.
    QTRY_COMPARE(QApplication::focusWidget(), w->SGMatrix);
    QVERIFY(boxes->boxes.empty());
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("abc"));

    // From the dialog straight to another control of the window: the grid is left.
    dialog->show();
    dialog->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), dialog);
    w->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), w);
    Click(w->EDatei);
    QCOMPARE(boxes->texts(), QStringList{kRepaired});
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("0"));
}

void TestLeavingTheGrid::boxesAndTheMenuAreNoLeaving() {
    // 5000 x 5000 weights are too many to undo: clearing them asks first.
    QVERIFY(program->newMatrix(5000));
    IntegerCells& cells = w->SGMatrix->integerCells();
    cells.fill(cells.valueArea(), u"3");
    cells.notifyValuesChanged();
    QVERIFY(typeNonNumber());
    QTest::keySequence(w->SGMatrix, QKeySequence::SelectAll);
    boxes->answer = false;
    QTest::keyClick(w->SGMatrix, Qt::Key_Delete);
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Question);
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("abc"));

    bool menuShown = false;
    QTimer::singleShot(0, [&] {
        QWidget* menu = QApplication::activePopupWidget();
        menuShown = qobject_cast<QMenu*>(menu) != nullptr;
        if (menu) menu->close();
    });
    QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(20, 20),
                                w->SGMatrix->viewport()->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(w->SGMatrix->viewport(), &menuEvent);
    QVERIFY(menuShown);
    w->activateWindow();
    QTRY_COMPARE(QApplication::focusWidget(), w->SGMatrix);
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("abc"));

    Click(w->EDatei);
    QCOMPARE(boxes->texts().last(), kRepaired);
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("0"));
}

QTEST_MAIN(TestLeavingTheGrid)
#include "tst_leavingthegrid.moc"
