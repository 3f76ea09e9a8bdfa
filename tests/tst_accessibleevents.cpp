#include <QAccessible>
#include <QClipboard>
#include <QPushButton>
#include <QTest>

#include "AccessibleQueries.h"
#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/PasswordField.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// What the program tells assistive technology as it happens: the events Qt hands
// to a screen reader's bridge, which Qt hands on only while one listens, so these
// run with the accessibility bus active (scripts/with-accessibility-bus). The
// keys go through the bridge first, as on a desktop, and arrive a moment later.
class TestAccessibleEvents : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void passwordNeverReachesAssistiveTechnology_data();
    void passwordNeverReachesAssistiveTechnology();
    void commandsAreAnnounced_data();
    void commandsAreAnnounced();
    void enteringAGridTellsItsCurrentCell_data();
    void enteringAGridTellsItsCurrentCell();
    void manyMarkedCellsAreToldByTheirNumber();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    TKantrel* w = nullptr;

    QWidget* control(const QString& path) const { return ControlAt(*program.operator->(), path); }
    BoxRecorder* boxes() const { return program.boxes(); }
};

void TestAccessibleEvents::initTestCase() {
    QTRY_VERIFY_WITH_TIMEOUT(QAccessible::isActive(), 10000);
}

void TestAccessibleEvents::init() {
    QVERIFY(program.start());
    w = program.window();
}

void TestAccessibleEvents::cleanup() {
    program.stop();
}

namespace {

// What the program tells assistive technology while one lives: every event Qt
// would hand to the screen reader's bridge, with what the bridge would read of it
// then. Qt hands events on only while a bridge is active; this takes its place.
class AccessibleEvents {
public:
    struct Event {
        QAccessible::Event type;
        QObject* object;
        int child;
        QAccessible::Role role;
        QString name;
        // The characters a text event carries.
        QString text;
    };

    AccessibleEvents() : previous_(QAccessible::installUpdateHandler(&AccessibleEvents::record)) {}
    ~AccessibleEvents() {
        QAccessible::installUpdateHandler(previous_);
        seen().clear();
    }
    static QList<Event>& seen() {
        static QList<Event> list;
        return list;
    }
    // The names of the notifications shown, in order.
    static QStringList announcements() {
        QStringList texts;
        for (const Event& event : seen())
            if (event.type == QAccessible::ObjectShow && event.role == QAccessible::Notification)
                texts << event.name;
        return texts;
    }

private:
    static void record(QAccessibleEvent* event) {
        Event seenEvent{
            event->type(), event->object(), event->child(), QAccessible::NoRole, {}, {}};
        if (QAccessibleInterface* iface = event->accessibleInterface()) {
            seenEvent.role = iface->role();
            seenEvent.name = iface->text(QAccessible::Name);
        }
        switch (event->type()) {
            case QAccessible::TextInserted:
                seenEvent.text = static_cast<QAccessibleTextInsertEvent*>(event)->textInserted();
                break;
            case QAccessible::TextRemoved:
                seenEvent.text = static_cast<QAccessibleTextRemoveEvent*>(event)->textRemoved();
                break;
            case QAccessible::TextUpdated: {
                auto* update = static_cast<QAccessibleTextUpdateEvent*>(event);
                seenEvent.text = update->textRemoved() + update->textInserted();
                break;
            }
            default:
                break;
        }
        seen().append(seenEvent);
    }

    QAccessible::UpdateHandler previous_;
};

// Everything assistive technology can ask of a text field's text: its value, and
// its text in every way the text interface hands it out.
QStringList everythingReadable(QAccessibleInterface* iface) {
    // Its name and description are the program's own texts.
    QStringList read{iface->text(QAccessible::Value)};
    QAccessibleTextInterface* text = iface->textInterface();
    if (!text) return read;
    const int count = text->characterCount();
    read << text->text(0, count);
    for (int offset = 0; offset <= count; ++offset) {
        for (const QAccessible::TextBoundaryType boundary :
             {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary,
              QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
              QAccessible::NoBoundary}) {
            int start = 0;
            int end = 0;
            read << text->textAtOffset(offset, boundary, &start, &end)
                 << text->textBeforeOffset(offset, boundary, &start, &end)
                 << text->textAfterOffset(offset, boundary, &start, &end);
        }
    }
    for (int i = 0; i < text->selectionCount(); ++i) {
        int start = 0;
        int end = 0;
        text->selection(i, &start, &end);
        read << text->text(start, end);
    }
    return read;
}

}  // namespace

void TestAccessibleEvents::passwordNeverReachesAssistiveTechnology_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("activation dialog") << "SchutzForm/SPW";
    QTest::newRow("lock screen") << "Kantrel/PWFrame1/PW";
}

void TestAccessibleEvents::passwordNeverReachesAssistiveTechnology() {
    QFETCH(QString, path);
    if (path.startsWith(u"Kantrel/PWFrame1")) {
        w->PWFrame1->show();
        w->setControlsLocked(true);
    } else {
        Click(w->BSchutz);
    }
    auto* field = qobject_cast<PasswordField*>(control(path));
    QVERIFY(field);
    field->setFocus();
    QTRY_VERIFY(field->hasFocus());
    QAccessibleInterface* iface = Accessible(field);
    QVERIFY(iface);

    AccessibleEvents events;
    QStringList read;
    // Typed, deleted, pasted over a selection, typed over the whole text: every
    // way the characters change, each read back as a screen reader would.
    // The keys reach the field once the bridge has passed them on.
    TypeKeys("geheim");
    QTRY_COMPARE(field->password(), QStringLiteral("geheim"));
    read << everythingReadable(iface);
    PressKey(Qt::Key_Backspace);
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    QTRY_COMPARE(field->selectionLength(), 1);
    read << everythingReadable(iface);
    QGuiApplication::clipboard()->setText(QStringLiteral("quiz"));
    QTest::keySequence(field, QKeySequence::Paste);
    QTRY_COMPARE(field->password(), QStringLiteral("gehquizi"));
    read << everythingReadable(iface);
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keySequence(field, QKeySequence::SelectAll);
    TypeKeys("Kennwort");
    QTRY_COMPARE(field->password(), QStringLiteral("Kennwort"));
    read << everythingReadable(iface);
    QTest::keySequence(field, QKeySequence::Undo);
    TypeKeys("zu");
    QTest::keyClick(field, Qt::Key_Home);
    QTest::keyClick(field, Qt::Key_Delete);
    // The field still takes the password as typed.
    QTRY_COMPARE(field->password(), QStringLiteral("u"));
    read << everythingReadable(iface);

    for (const AccessibleEvents::Event& event : AccessibleEvents::seen())
        if (event.object == field) read << event.text;
    const QString password = QStringLiteral("geheimquizKennwort");
    for (const QString& text : read)
        for (const QChar ch : text)
            QVERIFY2(!password.contains(ch, Qt::CaseInsensitive), qPrintable(text));
    QCOMPARE(iface->role(), QAccessible::EditableText);
    QVERIFY(iface->state().passwordEdit);
    // The count of characters is all there is to know.
    QCOMPARE(iface->textInterface()->characterCount(), 1);
    QCOMPARE(iface->text(QAccessible::Value), QStringLiteral("*"));
}

void TestAccessibleEvents::commandsAreAnnounced_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("announced");
    QTest::newRow("reset") << "Akzeptieren" << QStringList{"Matrix mit 300 Knoten angelegt"};
    QTest::newRow("names") << "Namen übernehmen" << QStringList{"Namen übernommen"};
    QTest::newRow("unlocking") << "unlock" << QStringList{"Schutz-Modus aufgehoben"};
    QTest::newRow("wrong password") << "wrong password" << QStringList{};
    QTest::newRow("a value") << "7" << QStringList{"7 gespeichert"};
    QTest::newRow("a text that is no integer") << "sieben" << QStringList{"sieben gespeichert"};
    QTest::newRow("a cleared cell") << "" << QStringList{"Zelle geleert"};
    QTest::newRow("graph window") << "graph" << QStringList{"Fenster Graph geöffnet"};
    QTest::newRow("graph window closed") << "graph twice" << QStringList{"Fenster Graph geöffnet"};
}

void TestAccessibleEvents::commandsAreAnnounced() {
    QFETCH(QString, command);
    QFETCH(QStringList, announced);
    if (command == "unlock" || command == "wrong password") {
        QVERIFY(program->activateLock("ab"));
        w->activateWindow();
        QTRY_VERIFY(w->PWFrame1->PW->hasFocus());
    }
    if (command == "Namen übernehmen") {
        Click(w->BKnotenUmbenennen);
        QVERIFY(TypeIntoCell(w->NamenFrame1->SGNamen, 1, 2, "Bonn"));
    }
    if (command == "Akzeptieren") QVERIFY(TypeInto(w->SEKnoten, "300"));
    if (command.isEmpty()) {
        w->SGMatrix->setCell(3, 2, QStringLiteral("5"));
        QVERIFY(FocusCell(w->SGMatrix, 3, 2));
    }
    if (command.startsWith(u"graph")) {
        w->SGMatrix->setFocus();
        QTRY_VERIFY(w->SGMatrix->hasFocus());
    }

    AccessibleEvents events;
    if (command == "Akzeptieren")
        Click(w->BAkzeptieren);
    else if (command == "Namen übernehmen")
        Click(w->NamenFrame1->BNamenOK);
    else if (command == "unlock")
        TypeKeys("ab\r");
    else if (command == "wrong password")
        TypeKeys("abc\r");
    else if (command == "Akzeptieren")
        QTRY_COMPARE(w->SGMatrix->cells().valueRows(), 300);
    else if (command == "graph")
        QTest::keyClick(w->SGMatrix, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    else if (command == "graph twice")
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(w->SGMatrix, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    else if (!command.isEmpty())
        QVERIFY(TypeIntoCell(w->SGMatrix, 3, 2, command));
    else
        TypeKeys("\x02\b\r");
    if (command == "graph twice") QTRY_VERIFY(!w->graphWindow()->isVisible());
    // Whatever comes, comes with the command's keys.
    QTRY_VERIFY(!boxes()->boxes.empty() || !announced.isEmpty() || command.startsWith(u"graph"));
    QTRY_COMPARE(AccessibleEvents::announcements(), announced);
}

void TestAccessibleEvents::enteringAGridTellsItsCurrentCell_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QPoint>("cell");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("rowHeader");
    QTest::addColumn<QString>("announced");
    QTest::newRow("matrix") << "Kantrel/SGMatrix" << QPoint(4, 3) << "Kantrel/SEKnoten"
                            << "B 2"
                            << "Zeile B 2, Spalte C 3, Wert 7";
    QTest::newRow("names") << "Kantrel/NamenFrame1/SGNamen" << QPoint(1, 4)
                           << "Kantrel/NamenFrame1/BNamenOK"
                           << "4"
                           << "Zeile 4, Spalte Knoten-Name, Wert 7";
}

void TestAccessibleEvents::enteringAGridTellsItsCurrentCell() {
    QFETCH(QString, path);
    QFETCH(QPoint, cell);
    QFETCH(QString, before);
    QFETCH(QString, rowHeader);
    QFETCH(QString, announced);
    auto* grid = qobject_cast<StringGrid*>(control(path));
    QVERIFY(grid);
    const QString description = Accessible(grid)->text(QAccessible::Description);
    QVERIFY(!description.isEmpty());
    // The matrix has the focus as the program starts: that was its first visit.
    const bool visitedAtStart = grid->hasFocus();
    Click(w->BKnotenUmbenennen);
    grid->setCell(cell.x(), cell.y(), QStringLiteral("7"));
    grid->setCurrentCell(cell.x(), cell.y());
    QWidget* next = control(before);

    for (int visit = 0; visit < 2; ++visit) {
        next->setFocus();
        QTRY_VERIFY(next->hasFocus());
        AccessibleEvents events;
        // Back into the grid with Shift+Tab, as from the control after it.
        QTest::keyClick(next, Qt::Key_Backtab, Qt::ShiftModifier);
        QTRY_VERIFY(grid->hasFocus());
        // The cell comes last, after the grid, so that the screen reader stays there.
        const auto cellFocus = [grid] {
            QList<AccessibleEvents::Event> found;
            for (const AccessibleEvents::Event& event : AccessibleEvents::seen())
                if (event.type == QAccessible::Focus && event.object == grid) found << event;
            return found;
        };
        QTRY_VERIFY(!cellFocus().isEmpty() && cellFocus().last().child >= 0);
        QCOMPARE(cellFocus().first().child, -1);
        // The cell the bridge reads for that child: its text and its headers.
        QAccessibleInterface* focused = Accessible(grid)->child(cellFocus().last().child);
        QVERIFY(focused);
        QCOMPARE(focused->text(QAccessible::Name), QStringLiteral("7"));
        QAccessibleTableCellInterface* place = focused->tableCellInterface();
        QCOMPARE(place->rowIndex(), cell.y() - grid->cells().fixedRows());
        QCOMPARE(place->columnIndex(), cell.x() - grid->cells().fixedCols());
        QCOMPARE(TakeHeaderCells(place->rowHeaderCells()),
                 (HeaderCells{{QAccessible::RowHeader, rowHeader}}));
        // And the user is told where that is.
        QTRY_COMPARE(AccessibleEvents::announcements().join(u"/"), announced);
        // The description on the first visit only.
        QCOMPARE(Accessible(grid)->text(QAccessible::Description),
                 visit == 0 && !visitedAtStart ? description : QString());
    }
    // Leaving the cell editor for the grid is no entering: only the move after Enter
    // tells a cell.
    AccessibleEvents events;
    TypeKeys("x\r");
    int cellFocus = 0;
    for (const AccessibleEvents::Event& event : AccessibleEvents::seen())
        if (event.type == QAccessible::Focus && event.object == grid && event.child >= 0)
            ++cellFocus;
    QVERIFY2(cellFocus <= 1, qPrintable(QString::number(cellFocus)));
}

void TestAccessibleEvents::manyMarkedCellsAreToldByTheirNumber() {
    QVERIFY(TypeInto(w->SEKnoten, "150"));
    Click(w->BAkzeptieren);
    StringGrid* grid = w->SGMatrix;
    QTRY_COMPARE(grid->cells().valueRows(), 150);
    grid->setFocus();
    QTRY_VERIFY(grid->hasFocus());
    // 20,000 cells here and there, as a spanning forest of a large graph has them.
    std::vector<QPoint> cells;
    for (int row = 2; row < 152 && cells.size() < 20000; ++row)
        for (int col = 2; col < 152 && cells.size() < 20000; ++col)
            if (col != row) cells.push_back({col, row});
    AccessibleEvents events;
    grid->markCells(cells);
    QTRY_COMPARE(AccessibleEvents::announcements(), QStringList{"20000 Zellen markiert"});
    // The current cell as always, and no cell listed one by one: a bridge that reads
    // the selection reads that cell alone.
    QVERIFY(AccessibleEvents::seen().size() < 10);
    QCOMPARE(Accessible(grid)->tableInterface()->selectedCellCount(), 1);
}

QTEST_MAIN(TestAccessibleEvents)
#include "tst_accessibleevents.moc"
