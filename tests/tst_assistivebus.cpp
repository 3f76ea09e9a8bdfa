#include <QAccessible>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUndoStack>

#include "GuiHelpers.h"
#include "MemoryUse.h"
#include "RunningProgram.h"
#include "document/GraphDocument.h"
#include "document/MatrixProcedures.h"
#include "forms/UKantrel.h"
#include "toolkit/ShownText.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// The heavy commands of a 9999-node window with assistive technology listening, as
// on most desktops: the accessibility bus is active (scripts/with-accessibility-bus
// starts one), so every selection and text also goes to the bridge. Also what the
// controls announce, which Qt drops while no bridge listens.
class TestAssistiveBus : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void selectAllCostsNoMemory();
    void tooLargeCopyIsRefusedAtOnce();
    void clearingEverythingIsOneSmallStep();
    void hugeNameIsShortenedForTheBridge();
    void nodeCountAnnouncesItsValue();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    TKantrel* w = nullptr;
};

namespace {

constexpr long long kMB = 1 << 20;

long long peakGrowthOf(const std::function<void()>& action) {
    const MemoryUse before = MemoryUse::now();
    MemoryUse::resetPeak();
    action();
    return MemoryUse::now().peak - before.resident;
}

// The value changes Qt hands on, kept while one lives; the bridge gets none of
// Qt's notices meanwhile. Each with the value it tells and the value the field's
// interface gives at that moment, which is what the bridge reads.
class ValueChanges {
public:
    struct Change {
        QObject* object;
        QVariant told;
        QVariant read;
    };

    ValueChanges() : previous_(QAccessible::installUpdateHandler(&ValueChanges::record)) {}
    ~ValueChanges() {
        QAccessible::installUpdateHandler(previous_);
        seen().clear();
    }
    static QList<Change>& seen() {
        static QList<Change> list;
        return list;
    }

private:
    static void record(QAccessibleEvent* event) {
        if (event->type() != QAccessible::ValueChanged) return;
        QAccessibleValueInterface* value = event->accessibleInterface()->valueInterface();
        seen().append({event->object(), static_cast<QAccessibleValueChangeEvent*>(event)->value(),
                       value ? value->currentValue() : QVariant()});
    }

    QAccessible::UpdateHandler previous_;
};

}  // namespace

void TestAssistiveBus::initTestCase() {
    // Without the bus these tests would pass without showing anything.
    // The bridge connects to the bus once the event loop runs.
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestAssistiveBus::init() {
    QVERIFY(program.start());
    w = program.window();
    QVERIFY(program->newMatrix(9999));
    QVERIFY(FocusCell(w->SGMatrix, 2, 2));
    QTest::qWait(50);
}

void TestAssistiveBus::cleanup() {
    program.stop();
}

void TestAssistiveBus::selectAllCostsNoMemory() {
    const long long growth = peakGrowthOf([] {
        PressKeys(QKeySequence::SelectAll);
        // The bridge's work follows the selection's notice.
        QTest::qWait(200);
    });
    QCOMPARE(w->SGMatrix->selectedArea(), QRect(2, 2, 9999, 9999));
    if (kMemoryFiguresHold) QVERIFY2(growth < 50 * kMB, qPrintable(QString::number(growth / kMB)));
}

void TestAssistiveBus::tooLargeCopyIsRefusedAtOnce() {
    PressKeys(QKeySequence::SelectAll);
    QTest::qWait(50);
    const long long growth = peakGrowthOf([] { PressKeys(QKeySequence::Copy); });
    QCOMPARE(
        program->boxes.texts(),
        QStringList{QStringLiteral("Der markierte Bereich ist zu groß für die Zwischenablage.")});
    if (kMemoryFiguresHold) QVERIFY2(growth < 50 * kMB, qPrintable(QString::number(growth / kMB)));
}

void TestAssistiveBus::clearingEverythingIsOneSmallStep() {
    PressKeys(QKeySequence::SelectAll);
    QTest::qWait(50);
    // The matrix of zeros gives the step nothing to keep, and nothing to ask.
    const long long growth =
        peakGrowthOf([] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete); });
    QVERIFY(program->boxes.boxes.empty());
    QVERIFY(w->SGMatrix->undoStack().canUndo());
    QCOMPARE(w->SGMatrix->cells().text(9999 + 1, 9999 + 1), QStringLiteral("0"));
    if (kMemoryFiguresHold) QVERIFY2(growth < 50 * kMB, qPrintable(QString::number(growth / kMB)));
}

void TestAssistiveBus::hugeNameIsShortenedForTheBridge() {
    // A hostile file: node 1's name is 64 MB.
    QFile file(QStringLiteral("Data/big.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("ID:LIST;\r\nLEN:3;\r\n#\r\n#\r\n#\r\n");
    file.write(QByteArray(64 * kMB, 'x'));
    file.write("\r\nB\r\nC\r\n");
    file.close();
    // The weights written in every page, as after typing or an import: the program
    // at its real size.
    for (int r = 0; r < NodeCount(); ++r) std::fill(Matrix.row(r), Matrix.row(r) + NodeCount(), 1);
    MatrixAnzeigen();
    Click(w->RBIm);
    QVERIFY(TypeInto(w->EDatei, QStringLiteral("big")));
    MemoryUse::resetPeak();
    Click(w->BImport);
    QTest::qWait(200);
    QCOMPARE(program->boxes.texts().last(),
             QStringLiteral("Eine Liste der Größe 3 wurde als Matrix importiert!"));
    if (kMemoryFiguresHold)
        QVERIFY2(MemoryUse::now().peak < 1300 * kMB,
                 qPrintable(QString::number(MemoryUse::now().peak / kMB)));

    // What the bridge reads of the name: its start, then "…".
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(w->SGMatrix);
    QVERIFY(grid && grid->tableInterface());
    QAccessibleInterface* header = grid->tableInterface()->cellAt(0, 0);
    QVERIFY(header);
    const QString columnNames = grid->tableInterface()->columnDescription(0);
    QCOMPARE(columnNames.size(), kMaxShownLength + 1);
    QVERIFY(columnNames.endsWith(u'…'));
    const QList<QAccessibleInterface*> headers = header->tableCellInterface()->columnHeaderCells();
    QCOMPARE(headers.size(), 1);
    const QString headerName = headers[0]->text(QAccessible::Name);
    // Qt 6.4 leaves header cells to the caller; its cache takes them, as the bridge's.
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(headers[0]));
    QCOMPARE(headerName, columnNames);
}

void TestAssistiveBus::nodeCountAnnouncesItsValue() {
    w->SEKnoten->setFocus();
    QTRY_VERIFY(w->SEKnoten->hasFocus());
    ValueChanges changes;
    w->SEKnoten->setText(QString());
    TypeKeys("12");
    PressKey(Qt::Key_Down);
    w->SEKnoten->setValue(40);

    QList<QVariant> told;
    for (const ValueChanges::Change& change : ValueChanges::seen()) {
        QCOMPARE(change.object, w->SEKnoten);
        QVERIFY(change.read.isValid());
        // Qt's spin box adds a notice of its own after a key step, which tells no
        // value; the bridge reads it from the field in any case.
        if (!change.told.isValid()) continue;
        QCOMPARE(change.read, change.told);
        told << change.told;
    }
    // The empty field reads as 1.
    QCOMPARE(told, (QList<QVariant>{1, 1, 12, 11, 40}));
}

QTEST_MAIN(TestAssistiveBus)
#include "tst_assistivebus.moc"
