#include <QAccessible>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <functional>

#include "AccessibleQueries.h"
#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "forms/GraphWindow.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/MessageBox.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// What assistive technology learns of the windows: the names and descriptions of
// the controls, the cells and headers of the grids, and the text of the real
// message boxes. Everything is read through the accessible interfaces a screen
// reader's bridge reads, never from the widgets' properties.
class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controlNames_data();
    void controlNames();
    void labelsNameTheirControls_data();
    void labelsNameTheirControls();
    void gridCellsAndHeaders_data();
    void gridCellsAndHeaders();
    void renamedNodeChangesTheHeaders();
    void gridFollowsTheNodeCount();
    void radioButtonsSwitchThroughTheirAction();
    void nodeCountValue_data();
    void nodeCountValue();
    void realMessageBoxIsReadable_data();
    void realMessageBoxIsReadable();
    void realMessageBoxShowsMarkupAsTyped_data();
    void realMessageBoxShowsMarkupAsTyped();
    void appliedNamesKeepTheFocusNearby();
    void f6MovesBetweenTheWindows();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    TKantrel* w = nullptr;

    QWidget* control(const QString& path) const { return ControlAt(*program.operator->(), path); }
};

void TestAccessibility::init() {
    QVERIFY(program.start());
    w = program.window();
}

void TestAccessibility::cleanup() {
    program.stop();
}

namespace {

bool hasRelation(QAccessibleInterface* from, QAccessible::Relation relation,
                 QAccessibleInterface* to) {
    for (const auto& [other, kind] : from->relations(relation))
        if (other == to && (kind & relation)) return true;
    return false;
}

// The first descendant of iface (iface itself included) whose name is text.
QAccessibleInterface* findByName(QAccessibleInterface* iface, const QString& text) {
    if (!iface) return nullptr;
    if (iface->text(QAccessible::Name) == text) return iface;
    for (int i = 0; i < iface->childCount(); ++i)
        if (QAccessibleInterface* found = findByName(iface->child(i), text)) return found;
    return nullptr;
}

// Runs show with the real boxes, not the recorder, and calls look once the box is
// open; look closes it, else it is closed after look. The box's own event loop
// runs the timer that finds it. Returns whether a box was seen.
bool withRealBox(const std::function<void()>& show, const std::function<void(QMessageBox*)>& look) {
    struct RealBoxes {
        BoxPresenter previous = SetBoxPresenter({});
        ~RealBoxes() { SetBoxPresenter(previous); }
    } realBoxes;
    bool shown = false;
    int tries = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) {
            if (++tries > 500) timer.stop();
            return;
        }
        timer.stop();
        shown = true;
        look(box);
        if (box->isVisible()) box->done(0);
    });
    timer.start();
    show();
    timer.stop();
    return shown;
}

}  // namespace

void TestAccessibility::controlNames_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    // A word the description must contain; empty: the control has no description.
    QTest::addColumn<QString>("described");

    const auto row = [](const char* path, QAccessible::Role role, const QString& name,
                        const QString& described = {}) {
        QTest::newRow(path) << QString::fromLatin1(path) << role << name << described;
    };
    using A = QAccessible;
    // The windows are plain widgets to Qt: a client area named by the title.
    row("Kantrel", A::Client, "Kantrel");
    row("Kantrel/Label1", A::StaticText, "Adjazenzmatrix:");
    row("Kantrel/SGMatrix", A::Table, "Adjazenzmatrix", "Integer");
    row("Kantrel/Label2", A::StaticText, "Anzahl der Knoten:");
    row("Kantrel/SEKnoten", A::SpinBox, "Anzahl der Knoten", "9999");
    row("Kantrel/BAkzeptieren", A::Button, "Akzeptieren", "Anzahl der Knoten");
    row("Kantrel/GBDateiModus", A::Grouping, "Datei-Modus:");
    row("Kantrel/GBDateiModus/RBEx", A::RadioButton, "Exportieren");
    row("Kantrel/GBDateiModus/RBIm", A::RadioButton, "Importieren");
    row("Kantrel/Label3", A::StaticText, "Dateiname:");
    row("Kantrel/EDatei", A::EditableText, "Dateiname");
    row("Kantrel/BGetName", A::Button, "Durchsuchen...");
    row("Kantrel/BExMatrix", A::Button, "Export als Matrix");
    row("Kantrel/BExList", A::Button, "Export als Liste");
    row("Kantrel/BImport", A::Button, "Import von Matrix/Liste");
    row("Kantrel/BeEnde", A::Button, "Schließen");
    row("Kantrel/BInfo", A::Button, "Info");
    row("Kantrel/BSchutz", A::Button, "Schutz-Modus aktivieren");
    row("Kantrel/BKnotenUmbenennen", A::Button, "Knoten umbenennen", "Knoten-Namen-Liste");
    // The panels are parts of the window, not windows of their own.
    row("Kantrel/NamenFrame1", A::Pane, "Knoten-Namen");
    row("Kantrel/NamenFrame1/Label1", A::StaticText, "Knoten-Namen-Liste:");
    row("Kantrel/NamenFrame1/SGNamen", A::Table, "Knoten-Namen-Liste", "Namen übernehmen");
    row("Kantrel/NamenFrame1/BNamenOK", A::Button, "Namen übernehmen");
    row("Kantrel/PWFrame1", A::Pane, "Schutz-Modus: Zugriff gesperrt");
    row("Kantrel/PWFrame1/Label1", A::StaticText, "Kantrel");
    // The window puts its own text on the panel's big label.
    row("Kantrel/PWFrame1/Label2", A::StaticText, "-Schutz-Modus-");
    row("Kantrel/PWFrame1/Label3", A::StaticText, "Bitte Passwort eingeben:");
    row("Kantrel/PWFrame1/PW", A::EditableText, "Passwort", "Enter");
    row("SchutzForm", A::Client, "Schutz-Modus-Aktivierung");
    row("SchutzForm/Label1", A::StaticText,
        "Bitte Ihr gewünschtes Schutz-Modus-Passwort eingeben:");
    row("SchutzForm/SPW", A::EditableText, "Passwort", "Escape");
}

void TestAccessibility::controlNames() {
    QFETCH(QString, path);
    QFETCH(QAccessible::Role, role);
    QFETCH(QString, name);
    QFETCH(QString, described);
    QAccessibleInterface* iface = Accessible(control(path));
    QVERIFY(iface);
    QCOMPARE(iface->role(), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    const QString description = iface->text(QAccessible::Description);
    if (described.isEmpty())
        QVERIFY2(description.isEmpty(), qPrintable(description));
    else
        QVERIFY2(description.contains(described), qPrintable(description));
}

void TestAccessibility::labelsNameTheirControls_data() {
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("labelled");
    QTest::newRow("matrix") << "Kantrel/Label1"
                            << "Kantrel/SGMatrix";
    QTest::newRow("node count") << "Kantrel/Label2"
                                << "Kantrel/SEKnoten";
    QTest::newRow("file name") << "Kantrel/Label3"
                               << "Kantrel/EDatei";
    QTest::newRow("names list") << "Kantrel/NamenFrame1/Label1"
                                << "Kantrel/NamenFrame1/SGNamen";
    QTest::newRow("lock password") << "Kantrel/PWFrame1/Label3"
                                   << "Kantrel/PWFrame1/PW";
    QTest::newRow("new password") << "SchutzForm/Label1"
                                  << "SchutzForm/SPW";
}

void TestAccessibility::labelsNameTheirControls() {
    QFETCH(QString, label);
    QFETCH(QString, labelled);
    QAccessibleInterface* labelIface = Accessible(control(label));
    QAccessibleInterface* labelledIface = Accessible(control(labelled));
    QVERIFY(labelIface);
    QVERIFY(labelledIface);
    QVERIFY(hasRelation(labelIface, QAccessible::Labelled, labelledIface));
    // Qt's table interface of the grids reports neither relations nor shortcuts of
    // its own; the grids have names of their own instead.
    if (labelledIface->tableInterface()) return;
    QVERIFY(hasRelation(labelledIface, QAccessible::Label, labelIface));
    // No caption has a mnemonic: the buddy adds no shortcut key.
    QCOMPARE(labelledIface->text(QAccessible::Accelerator), QString());
}

void TestAccessibility::gridCellsAndHeaders_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("columnHeaders");
    QTest::addColumn<QStringList>("rowHeaders");
    QTest::newRow("matrix") << "Kantrel/SGMatrix" << QStringList{"A 1", "B 2", "C 3", "D 4", "E 5"}
                            << QStringList{"A 1", "B 2", "C 3", "D 4", "E 5"};
    QTest::newRow("names") << "Kantrel/NamenFrame1/SGNamen" << QStringList{"Knoten-Name"}
                           << QStringList{"1", "2", "3", "4", "5"};
}

void TestAccessibility::gridCellsAndHeaders() {
    QFETCH(QString, path);
    QFETCH(QStringList, columnHeaders);
    QFETCH(QStringList, rowHeaders);
    Click(w->BKnotenUmbenennen);
    auto* grid = qobject_cast<StringGrid*>(control(path));
    QVERIFY(grid);
    const int fixedCols = grid->cells().fixedCols();
    const int fixedRows = grid->cells().fixedRows();
    // Every value cell its own text, so that a cell read from the wrong place shows.
    for (int r = fixedRows; r < grid->cells().rowCount(); ++r)
        for (int c = fixedCols; c < grid->cells().colCount(); ++c)
            grid->setCell(c, r, QStringLiteral("%1%2").arg(r).arg(c));

    QAccessibleInterface* iface = Accessible(grid);
    QVERIFY(iface);
    QAccessibleTableInterface* table = iface->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->columnCount(), columnHeaders.size());
    QCOMPARE(table->rowCount(), rowHeaders.size());
    for (int c = 0; c < table->columnCount(); ++c)
        QCOMPARE(table->columnDescription(c), columnHeaders[c]);
    for (int r = 0; r < table->rowCount(); ++r) QCOMPARE(table->rowDescription(r), rowHeaders[r]);

    for (int r = 0; r < table->rowCount(); ++r) {
        for (int c = 0; c < table->columnCount(); ++c) {
            QAccessibleInterface* cell = table->cellAt(r, c);
            QVERIFY(cell);
            QCOMPARE(cell->role(), QAccessible::Cell);
            QCOMPARE(cell->text(QAccessible::Name), grid->cell(c + fixedCols, r + fixedRows));
            QAccessibleTableCellInterface* place = cell->tableCellInterface();
            QVERIFY(place);
            QCOMPARE(place->rowIndex(), r);
            QCOMPARE(place->columnIndex(), c);
            QCOMPARE(TakeHeaderCells(place->columnHeaderCells()),
                     (HeaderCells{{QAccessible::ColumnHeader, columnHeaders[c]}}));
            QCOMPARE(TakeHeaderCells(place->rowHeaderCells()),
                     (HeaderCells{{QAccessible::RowHeader, rowHeaders[r]}}));
        }
    }

    // The same headers as the table's own children, in front of the cells: a
    // screen reader walking the children meets them first.
    QCOMPARE(iface->childCount(), (table->rowCount() + 1) * (table->columnCount() + 1));
    for (int c = 0; c < table->columnCount(); ++c) {
        QAccessibleInterface* header = iface->child(1 + c);
        QCOMPARE(header->role(), QAccessible::ColumnHeader);
        QCOMPARE(header->text(QAccessible::Name), columnHeaders[c]);
    }
    for (int r = 0; r < table->rowCount(); ++r) {
        QAccessibleInterface* header = iface->child((r + 1) * (table->columnCount() + 1));
        QCOMPARE(header->role(), QAccessible::RowHeader);
        QCOMPARE(header->text(QAccessible::Name), rowHeaders[r]);
    }
}

void TestAccessibility::renamedNodeChangesTheHeaders() {
    QAccessibleInterface* matrix = Accessible(w->SGMatrix);
    QAccessibleTableInterface* table = matrix->tableInterface();
    // Read once before, as a screen reader would have: the interfaces stay the same.
    QAccessibleInterface* columnHeader = matrix->child(1 + 1);
    QAccessibleInterface* rowHeader = matrix->child(2 * (table->columnCount() + 1));
    QCOMPARE(columnHeader->text(QAccessible::Name), QStringLiteral("B 2"));
    QCOMPARE(rowHeader->text(QAccessible::Name), QStringLiteral("B 2"));

    Click(w->BKnotenUmbenennen);
    StringGrid* names = w->NamenFrame1->SGNamen;
    QVERIFY(TypeIntoCell(names, 1, 2, "Bonn"));
    QCOMPARE(Accessible(names)->tableInterface()->cellAt(1, 0)->text(QAccessible::Name),
             QStringLiteral("Bonn"));
    // Not applied yet: the matrix still names node 2 "B".
    QCOMPARE(columnHeader->text(QAccessible::Name), QStringLiteral("B 2"));

    Click(w->NamenFrame1->BNamenOK);
    QCOMPARE(columnHeader->text(QAccessible::Name), QStringLiteral("Bonn 2"));
    QCOMPARE(rowHeader->text(QAccessible::Name), QStringLiteral("Bonn 2"));
    QCOMPARE(table->columnDescription(1), QStringLiteral("Bonn 2"));
    QCOMPARE(TakeHeaderCells(table->cellAt(0, 1)->tableCellInterface()->columnHeaderCells()),
             (HeaderCells{{QAccessible::ColumnHeader, QStringLiteral("Bonn 2")}}));
    QCOMPARE(table->columnDescription(0), QStringLiteral("A 1"));
    QCOMPARE(table->rowDescription(2), QStringLiteral("C 3"));
}

void TestAccessibility::gridFollowsTheNodeCount() {
    QVERIFY(TypeInto(w->SEKnoten, "12"));
    Click(w->BAkzeptieren);
    // Read only after the change: on the offscreen platform accessibility is never
    // active, so Qt does not drop the cells it created before the model was reset,
    // as it does for a running screen reader.
    QAccessibleTableInterface* table = Accessible(w->SGMatrix)->tableInterface();
    QCOMPARE(table->rowCount(), 12);
    QCOMPARE(table->columnCount(), 12);
    QCOMPARE(table->columnDescription(11), QStringLiteral("L 12"));
    QCOMPARE(table->rowDescription(11), QStringLiteral("L 12"));
    w->SGMatrix->setCell(13, 13, QStringLiteral("7"));
    QCOMPARE(table->cellAt(11, 11)->text(QAccessible::Name), QStringLiteral("7"));
}

void TestAccessibility::radioButtonsSwitchThroughTheirAction() {
    // A screen reader checks a radio button through its action, without a click.
    QAccessibleActionInterface* import = Accessible(w->RBIm)->actionInterface();
    QVERIFY(import);
    QVERIFY(import->actionNames().contains(QAccessibleActionInterface::toggleAction()));
    import->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(w->RBIm->isChecked());
    QVERIFY(w->BImport->isVisible());
    QVERIFY(!w->BExMatrix->isVisible());
    QVERIFY(!w->SEKnoten->isEnabled());

    Accessible(w->RBEx)->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
    QVERIFY(w->RBEx->isChecked());
    QVERIFY(w->BExMatrix->isVisible());
    QVERIFY(!w->BImport->isVisible());
    QVERIFY(w->SEKnoten->isEnabled());
}

void TestAccessibility::nodeCountValue_data() {
    QTest::addColumn<int>("set");
    QTest::addColumn<QString>("shown");
    QTest::newRow("inside") << 7 << "7";
    QTest::newRow("maximum") << 9999 << "9999";
    QTest::newRow("above the maximum") << 20000 << "9999";
    QTest::newRow("zero") << 0 << "1";
    QTest::newRow("negative") << -3 << "1";
}

void TestAccessibility::nodeCountValue() {
    QFETCH(int, set);
    QFETCH(QString, shown);
    QAccessibleInterface* iface = Accessible(w->SEKnoten);
    QVERIFY(iface);
    QAccessibleValueInterface* value = iface->valueInterface();
    QVERIFY(value);
    QCOMPARE(value->currentValue(), QVariant(5));
    QCOMPARE(value->minimumValue(), QVariant(1));
    QCOMPARE(value->maximumValue(), QVariant(9999));
    QCOMPARE(value->minimumStepSize(), QVariant(1));
    w->SEKnoten->setFocus();
    QTRY_VERIFY(w->SEKnoten->hasFocus());
    PressKey(Qt::Key_Backspace);
    TypeKeys("12");
    QCOMPARE(value->currentValue(), QVariant(12));

    value->setCurrentValue(set);
    QCOMPARE(w->SEKnoten->text(), shown);
    QCOMPARE(value->currentValue(), QVariant(shown.toInt()));
    QCOMPARE(iface->text(QAccessible::Value), shown);
}

void TestAccessibility::realMessageBoxIsReadable_data() {
    QTest::addColumn<QString>("trigger");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("buttons");
    const QStringList ok{"OK"};
    QTest::newRow("message") << "ShowMessage"
                             << "Bitte Dateinamen eintragen!" << ok;
    QTest::newRow("error box") << "ShowErrorBox"
                               << "Datei nicht gefunden." << ok;
    QTest::newRow("from a button") << "BGetName"
                                   << "Funktion noch nicht verfügbar!" << ok;
    QTest::newRow("question") << "AskQuestion"
                              << "Trotzdem ausführen?" << QStringList{"Ja", "Nein"};
}

void TestAccessibility::realMessageBoxIsReadable() {
    QFETCH(QString, trigger);
    QFETCH(QString, text);
    QFETCH(QStringList, buttons);

    struct Seen {
        QAccessible::Role role = QAccessible::NoRole;
        QString name;
        QString description;
        int textInChildren = 0;
        QStringList buttons;
        bool focusInBox = false;
        bool closedByEnter = false;
    } seen;

    // Looks at the box while it is open, then closes it with the keyboard as a
    // screen reader user does.
    const auto look = [&](QMessageBox* box) {
        QAccessibleInterface* iface = Accessible(box);
        seen.role = iface->role();
        seen.name = iface->text(QAccessible::Name);
        seen.description = iface->text(QAccessible::Description);
        for (int i = 0; i < iface->childCount(); ++i)
            if (findByName(iface->child(i), text)) ++seen.textInChildren;
        for (QAbstractButton* button : box->buttons())
            seen.buttons << Accessible(button)->text(QAccessible::Name);
        seen.focusInBox = box->isAncestorOf(QApplication::focusWidget());
        QTest::keyClick(seen.focusInBox ? QApplication::focusWidget() : box, Qt::Key_Return);
        seen.closedByEnter = !box->isVisible();
    };

    bool answer = false;
    const bool shown = withRealBox(
        [&] {
            if (trigger == "ShowMessage")
                ShowMessage(text);
            else if (trigger == "ShowErrorBox")
                ShowErrorBox(QStringLiteral("Datei nicht gefunden"));
            else if (trigger == "AskQuestion")
                answer = AskQuestion(text);
            else
                Click(w->BGetName);
        },
        look);

    QVERIFY(shown);
    QVERIFY2(seen.role == QAccessible::AlertMessage || seen.role == QAccessible::Dialog,
             qPrintable(QString::number(seen.role)));
    QCOMPARE(seen.name, QStringLiteral("Kantrel"));
    // The text once: in the box's label, not again as the box's description.
    QVERIFY2(seen.description.isEmpty(), qPrintable(seen.description));
    QCOMPARE(seen.textInChildren, 1);
    seen.buttons.sort();
    buttons.sort();
    QCOMPARE(seen.buttons, buttons);
    QVERIFY(seen.focusInBox);
    QVERIFY(seen.closedByEnter);
    // Enter on a question answers Nein.
    QVERIFY(!answer);
    QVERIFY(!QApplication::activeModalWidget());
}

void TestAccessibility::realMessageBoxShowsMarkupAsTyped_data() {
    QTest::addColumn<BoxKind>("kind");
    QTest::addColumn<QString>("text");
    // The error box adds its full stop.
    QTest::newRow("bold in an import error")
        << BoxKind::Error << QStringLiteral("'<b>fett</b>' ist kein gültiger Integerwert");
    QTest::newRow("image of the program's resources")
        << BoxKind::Message
        << QStringLiteral("<img src=\":/kantrel/kantrel-48.png\"> wurde exportiert!");
    QTest::newRow("entities") << BoxKind::Message << QStringLiteral("1 &lt; 2 &amp;&amp; 3 &gt; 2");
    QTest::newRow("link in a question")
        << BoxKind::Question << QStringLiteral("<a href=\"file:///etc/passwd\">Ja</a>?");
    QTest::newRow("line break tag in a file name")
        << BoxKind::Message
        << QStringLiteral("Die Matrix wurde in die Datei a<br>b.txt als Liste geschrieben!");
}

void TestAccessibility::realMessageBoxShowsMarkupAsTyped() {
    QFETCH(BoxKind, kind);
    QFETCH(QString, text);
    const QString shownText = kind == BoxKind::Error ? text + u'.' : text;

    Qt::TextFormat boxFormat = Qt::AutoText;
    Qt::TextFormat labelFormat = Qt::AutoText;
    QString labelText;
    QString readAloud;
    const bool shown = withRealBox(
        [&] {
            if (kind == BoxKind::Error)
                ShowErrorBox(text);
            else if (kind == BoxKind::Question)
                AskQuestion(text);
            else
                ShowMessage(text);
        },
        [&](QMessageBox* box) {
            boxFormat = box->textFormat();
            // The label that shows the text, found by what it shows: not by Qt's
            // private object name, and not the button captions.
            for (QLabel* label : box->findChildren<QLabel*>()) {
                if (label->text() != shownText) continue;
                labelFormat = label->textFormat();
                labelText = label->text();
                // What the label displays, as a screen reader gets it: Qt's
                // accessible label converts rich text to what it shows.
                readAloud = Accessible(label)->text(QAccessible::Name);
            }
        });

    QVERIFY(shown);
    QCOMPARE(boxFormat, Qt::PlainText);
    QCOMPARE(labelText, shownText);
    QCOMPARE(labelFormat, Qt::PlainText);
    QCOMPARE(readAloud, shownText);
}

void TestAccessibility::appliedNamesKeepTheFocusNearby() {
    Click(w->BKnotenUmbenennen);
    QVERIFY(TypeIntoCell(w->NamenFrame1->SGNamen, 1, 2, "Bonn"));
    PressKey(Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), w->NamenFrame1->BNamenOK);
    PressKey(Qt::Key_Space);
    QVERIFY(!w->NamenFrame1->isVisible());
    QCOMPARE(w->SGMatrix->cell(3, 0), QStringLiteral("Bonn"));
    // Back on the button that opens the list, not on the next control of the window.
    QCOMPARE(QApplication::focusWidget(), w->BKnotenUmbenennen);
}

void TestAccessibility::f6MovesBetweenTheWindows() {
    GraphWindow* graph = w->graphWindow();
    w->SGMatrix->setFocus();
    QTRY_VERIFY(w->SGMatrix->hasFocus());
    // Without the window "Graph", F6 stays where it is.
    PressKey(Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), w->SGMatrix);
    QTest::keyClick(w->SGMatrix, Qt::Key_G, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(graph->isVisible());
    // Where a window system activates the new window anyway, the user goes back.
    QVERIFY(Activate(w));
    QCOMPARE(QApplication::focusWidget(), w->SGMatrix);

    for (int round = 0; round < 2; ++round) {
        PressKey(Qt::Key_F6);
        QTRY_COMPARE(QApplication::activeWindow(), graph);
        QVERIFY(graph->isAncestorOf(QApplication::focusWidget()));
        PressKey(Qt::Key_F6);
        QTRY_COMPARE(QApplication::activeWindow(), w);
        QCOMPARE(QApplication::focusWidget(), w->SGMatrix);
    }
    // Closed from its own keys, the window gives the keys back.
    PressKey(Qt::Key_F6);
    QTRY_COMPARE(QApplication::activeWindow(), graph);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_G,
                    Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(!graph->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), w);
    QCOMPARE(QApplication::focusWidget(), w->SGMatrix);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
