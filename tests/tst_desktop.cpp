/*
 * Checks how the program behaves on a desktop: the manual opened by F1 or the menu, files dropped
 * on the grid, and the choices kept between runs. Each test row gets a new scratch directory and a
 * program started inside it, with boxes recorded instead of shown to a user. Input goes in as Qt
 * events sent to the widgets, and since some effects arrive later through the event loop, the
 * checks that depend on them poll with the QTRY macros. The last test stops the shared program and
 * runs two of its own, one after the other, on one settings file.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QLineEdit>
#include <QMimeData>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QUrl>

#include "CellTexts.h"
#include "FileBytes.h"
#include "FileDialogRecorder.h"
#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "forms/GraphWindow.h"
#include "forms/HelpWindow.h"
#include "forms/UKantrel.h"
#include "forms/UPWFrame.h"
#include "forms/USchutzForm.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"
#include "toolkit/PasswordField.h"
#include "toolkit/StringGrid.h"

// The program among the others of a desktop: its manual on F1, files dropped from
// the file manager, and what it keeps from one run to the next.
class TestDesktop : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void helpOpens_data();
    void helpOpens();
    void helpLinkGoesToItsSection();
    void everyLinkOfTheManualHasItsPlace();
    void droppedFileIsImported_data();
    void droppedFileIsImported();
    void droppedFileUnderTheLockIsRefused();
    void choicesAreKeptForTheNextRun();

private:
    // Declared before program and so destroyed after it: the directory outlives the program that
    // works in it. cleanup keeps the same order.
    std::unique_ptr<ScratchDirectory> dir;
    // The program takes the current directory as it finds it, which is why init has to renew the
    // scratch directory before calling start.
    ProgramPerTest program{ProgramPerTest::Directory::Same};
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;

    // Drags files over the grid and drops them there, as the file manager does;
    // returns whether the window took the drag.
    bool drop(const QStringList& paths);
};

namespace {

// The edge carries no weight, and the import is expected to give it 1. Its direction shows in the
// grid: source Köln is the row, target Bonn the column.
const QByteArray kGraphMl =
    "<graphml><graph><node id='Köln'/><node id='Bonn'/><edge source='Köln' target='Bonn'/>"
    "</graph></graphml>";

// Reads the manual from the resources built into the program. An unreadable resource gives an
// empty string, which the caller has to check for.
QString manual() {
    QFile file(QStringLiteral(":/help/kantrel.html"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

void TestDesktop::init() {
    QVERIFY(RenewScratchDirectory(dir));
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
}

void TestDesktop::cleanup() {
    program.stop();
    dir.reset();
}

bool TestDesktop::drop(const QStringList& paths) {
    QMimeData data;
    QList<QUrl> urls;
    // Tests name files relative to the working directory, while a file URL needs an absolute path,
    // as a file manager would supply.
    for (const QString& path : paths) urls << QUrl::fromLocalFile(QDir::current().filePath(path));
    data.setUrls(urls);
    // A scroll area receives drag and drop events at its viewport, so they are sent there and not
    // to the grid itself.
    QWidget* target = w->SGMatrix->viewport();
    const QPoint at = target->rect().center();
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    // A widget that refuses the drag gets no drop event in real use either, so the drop ends here
    // with false.
    if (!enter.isAccepted()) return false;
    QDropEvent dropped(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &dropped);
    return dropped.isAccepted();
}

void TestDesktop::helpOpens_data() {
    QTest::addColumn<QString>("from");
    QTest::newRow("F1 in the grid") << "grid";
    QTest::newRow("F1 in the file name") << "field";
    QTest::newRow("the grid's menu") << "menu";
}

void TestDesktop::helpOpens() {
    QFETCH(QString, from);
    // The help window is not created until it is first asked for, so a null pointer is expected
    // before the key or the menu.
    QVERIFY(!w->helpWindow());
    if (from == u"menu") {
        // The menu entry's text includes its shortcut after a tab, so both parts have to be given
        // to find it.
        QVERIFY(ChooseFromGridMenu(w->SGMatrix, QStringLiteral("Hilfe\tF1")));
    } else {
        // The cast gives both branches of the conditional a common type; the grid and the line
        // edit have no implicit conversion to one another.
        QWidget* focus = from == u"grid" ? static_cast<QWidget*>(w->SGMatrix) : w->EDatei;
        focus->setFocus();
        // Focus may arrive with a delay, so the key is held back until the widget has it.
        QTRY_VERIFY(focus->hasFocus());
        QTest::keyClick(focus, Qt::Key_F1);
    }
    HelpWindow* help = w->helpWindow();
    QVERIFY(help);
    QTRY_VERIFY(help->isVisible());
    QCOMPARE(help->windowTitle(), QStringLiteral("Kantrel – Hilfe"));
    const QString text = help->browser()->toPlainText();
    for (const char* section :
         {"Erste Schritte", "Die Matrix und ihre Tasten", "Das Fenster „Graph“", "Dateiformate",
          "Wiederherstellung nach einem Absturz", "Der Schutz-Modus"})
        QVERIFY2(text.contains(QString::fromUtf8(section)), section);
    QVERIFY(text.contains(QStringLiteral("KANTREL_NO_JOURNAL=1")));
    // The keys' table names the keys as the grid's menu does.
    QVERIFY(text.contains(QStringLiteral("Strg+Umschalt+G")));
}

void TestDesktop::helpLinkGoesToItsSection() {
    QTest::keyClick(w->SGMatrix, Qt::Key_F1);
    QTextBrowser* browser = w->helpWindow()->browser();
    QTRY_VERIFY(browser->isVisible());
    // The small size keeps the manual longer than the view. Without something to scroll, the jump
    // to the section could not be seen in the scroll bar.
    browser->resize(500, 300);
    QCOMPARE(browser->verticalScrollBar()->value(), 0);
    // The link in the contents at the top, clicked where it stands.
    const QTextCursor link = browser->document()->find(QStringLiteral("Der Schutz-Modus"));
    // A search from the start of the document finds the first occurrence, which is the entry in
    // the contents; a null cursor means the text was not found.
    QVERIFY(!link.isNull());
    QVERIFY(link.charFormat().isAnchor());
    QTextCursor middle(link);
    // The selection has 16 characters, so the position is 8 characters after its start, well
    // inside the link and away from its edges.
    middle.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
    const QPoint at = browser->cursorRect(middle).center();
    // cursorRect gives viewport coordinates, so the click must go to the viewport and not to the
    // browser around it.
    QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
    QTRY_COMPARE(browser->source().fragment(), QStringLiteral("schutz"));
    // The section's heading is now at the top of the view.
    const QTextCursor heading =
        browser->document()->find(QStringLiteral("Der Schutz-Modus"), link.selectionEnd());
    // This second search began behind the link, so it can't return the entry in the contents
    // again.
    QVERIFY(!heading.isNull());
    QTRY_VERIFY(browser->verticalScrollBar()->value() > 0);
    // The rectangle is relative to the visible part, so a top between 0 and a third of the height
    // means the view has scrolled to the heading and not just somewhere down.
    const QRect shown = browser->cursorRect(heading);
    QVERIFY2(shown.top() >= 0 && shown.top() < browser->viewport()->height() / 3,
             qPrintable(QString::number(shown.top())));
}

void TestDesktop::everyLinkOfTheManualHasItsPlace() {
    const QString html = manual();
    QVERIFY(!html.isEmpty());
    QStringList targets;
    for (const QRegularExpressionMatch& match :
         QRegularExpression(QStringLiteral("href=\"#([^\"]+)\"")).globalMatch(html))
        targets << match.captured(1);
    // A lower bound keeps the test from passing with nothing checked, should the pattern no longer
    // match the way links are written.
    QVERIFY(targets.size() >= 6);
    for (const QString& target : targets)
        QVERIFY2(html.contains(QStringLiteral("name=\"%1\"").arg(target)), qPrintable(target));
}

void TestDesktop::droppedFileIsImported_data() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("changed");  // unexported changes before the drop
    QTest::addColumn<bool>("answer");
    // The texts of all boxes in the order they appear: a question comes before the result, and a
    // refusal stands alone.
    QTest::addColumn<QStringList>("boxTexts");
    QTest::addColumn<bool>("imported");
    const QString imported = QStringLiteral("Ein Graph der Größe 2 wurde aus GraphML importiert!");
    const QString asked = QStringLiteral(
        "Die Änderungen wurden noch nicht exportiert. Trotzdem „g.graphml“ importieren?");
    QTest::newRow("GraphML") << QStringList{"Data/g.graphml"} << false << true
                             << QStringList{imported} << true;
    QTest::newRow("exchange file") << QStringList{"Data/x.txt"} << false << true
                                   << QStringList{"Eine Matrix der Größe 2 wurde als Matrix "
                                                  "importiert!"}
                                   << true;
    QTest::newRow("CSV by its content")
        << QStringList{"Data/e.csv"} << false << true
        << QStringList{"Ein Graph der Größe 2 wurde aus CSV-Kantenliste importiert!"} << true;
    QTest::newRow("changes, answered yes")
        << QStringList{"Data/g.graphml"} << true << true << QStringList{asked, imported} << true;
    QTest::newRow("changes, answered no")
        << QStringList{"Data/g.graphml"} << true << false << QStringList{asked} << false;
    // The drag itself is accepted here, and the refusal comes as a box after the drop. The lock
    // test differs: there the drop is not taken at all.
    QTest::newRow("two files") << QStringList{"Data/g.graphml", "Data/x.txt"} << false << true
                               << QStringList{"Es wird immer nur eine Datei importiert; bitte "
                                              "nur eine Datei hierher ziehen."}
                               << false;
    QTest::newRow("unknown format")
        << QStringList{"Data/n.xlsx"} << false << true
        << QStringList{"Das Format der Datei n.xlsx ist unbekannt."} << false;
}

void TestDesktop::droppedFileIsImported() {
    QFETCH(QStringList, files);
    QFETCH(bool, changed);
    QFETCH(bool, answer);
    QFETCH(QStringList, boxTexts);
    QFETCH(bool, imported);
    QVERIFY(WriteBytes(QStringLiteral("Data/g.graphml"), kGraphMl));
    // This file is written in a one-byte encoding, where \xF6 is ö, while the GraphML and CSV
    // files use UTF-8. The escape ends before the l because that is no hexadecimal digit.
    QVERIFY(WriteBytes(QStringLiteral("Data/x.txt"),
                       "ID:MATX;\r\nLEN:2;\r\n0;1;\r\n0;0;\r\nK\xF6ln\r\nBonn\r\n"));
    QVERIFY(WriteBytes(QStringLiteral("Data/n.xlsx"), "PK"));
    QVERIFY(WriteBytes(QStringLiteral("Data/e.csv"), "Source;Target\nKöln;Bonn\n"));
    // A weight typed into the grid makes the document count as changed, which is what brings up
    // the question.
    if (changed) QVERIFY(TypeIntoCell(w->SGMatrix, 3, 2, QStringLiteral("7")));
    // Recorded after the edit, so the typed 7 belongs to the state that a refusal or an undo must
    // give back.
    const QStringList before = CellTexts(w->SGMatrix->cells());
    // The answer must be set before the drop, because the question is answered by the recorder
    // while the import is under way.
    boxes->answer = answer;
    QVERIFY(drop(files));
    // Polls because the import may run after the drop event has already been answered.
    QTRY_COMPARE(boxes->texts(), boxTexts);
    if (!imported) {
        QCOMPARE(CellTexts(w->SGMatrix->cells()), before);
        return;
    }
    // Four rows of four cells, read row by row: two header rows with names and numbers, then one
    // row for each node. The single 1 among the weights is the edge from Köln to Bonn. All the
    // importable files describe this same graph.
    QCOMPARE(CellTexts(w->SGMatrix->cells()),
             (QStringList{"", "", "Köln", "Bonn", "", "", "1", "2", "Köln", "1", "0", "1", "Bonn",
                          "2", "0", "0"}));
    QVERIFY(!w->hasUnexportedChanges());
    // Ctrl+Z gives the graph before the drop back.
    w->SGMatrix->setFocus();
    QTest::keyClick(w->SGMatrix, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(CellTexts(w->SGMatrix->cells()), before);
}

void TestDesktop::droppedFileUnderTheLockIsRefused() {
    QVERIFY(WriteBytes(QStringLiteral("Data/g.graphml"), kGraphMl));
    QVERIFY(program->activateLock(QStringLiteral("geheim")));
    const QStringList before = CellTexts(w->SGMatrix->cells());
    QVERIFY(!drop({QStringLiteral("Data/g.graphml")}));
    // Gives a delayed import time to show itself; checking at once could miss a box that comes
    // later from the event loop.
    QTest::qWait(20);
    QVERIFY(boxes->texts().isEmpty());
    QCOMPARE(CellTexts(w->SGMatrix->cells()), before);
}

void TestDesktop::choicesAreKeptForTheNextRun() {
    // The program from init is stopped so that the two runs below, with a settings file of their
    // own, are the only ones.
    program.stop();
    QTemporaryDir settingsDir;
    const QString settingsPath = settingsDir.filePath(QStringLiteral("kantrel.conf"));
    QVERIFY(QDir().mkpath(QStringLiteral("Data/Ablage")));
    const QString folder = QDir::current().absoluteFilePath(QStringLiteral("Data/Ablage"));
    FileDialogRecorder dialogs;
    // The recorder stands in for the file dialog and answers with a file in a folder other than
    // Data, so that a remembered folder can be told from the default. It outlives both runs, so
    // its requests add up.
    dialogs.answer = FileChoice{folder + QStringLiteral("/g.graphml"), QString()};
    {
        // The run ends with this block, before the settings file is read below and before the
        // second run starts.
        RunningProgram first(settingsPath);
        QVERIFY(first.start());
        GraphWindow* graph = first.window()->graphWindow();
        QCOMPARE(graph->tabs()->currentIndex(), 0);
        QTest::keyClick(first.window()->SGMatrix, Qt::Key_G,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(graph->isVisible());
        // The tab and the layout chosen as a user does, by clicks.
        QTabBar* bar = graph->tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(graph->tabs()->currentIndex(), 1);
        QAbstractButton* hierarchical = nullptr;
        // The layout button is found by its label among the children of the drawing. If none
        // matches, the pointer stays null and the check below stops the test.
        for (QAbstractButton* button : graph->drawing()->findChildren<QAbstractButton*>())
            if (button->text() == QStringLiteral("Hierarchisch")) hierarchical = button;
        QVERIFY(hierarchical);
        QTest::mouseClick(hierarchical, Qt::LeftButton);
        QCOMPARE(graph->drawing()->layoutStyle(), LayoutStyle::Hierarchical);
        QVERIFY(ChooseFromGridMenu(first.window()->SGMatrix, QStringLiteral("Exportieren nach…")));
        QTRY_COMPARE(dialogs.asked.size(), 1);
    }
    // Nothing of the graph is kept: no name, no weight, no file name.
    QSettings kept(settingsPath, QSettings::IniFormat);
    // The list of keys is compared as a whole, so a newly stored setting has to be added here on
    // purpose.
    QCOMPARE(kept.allKeys(),
             (QStringList{"Dateiauswahl/LetzterOrdner", "Graph/Ansicht", "Graph/Hierarchisch"}));
    {
        RunningProgram second(settingsPath);
        QVERIFY(second.start());
        GraphWindow* graph = second.window()->graphWindow();
        // Nothing is clicked in this run before the checks, so the tab and the layout can come
        // only from the settings file.
        QCOMPARE(graph->tabs()->currentIndex(), 1);
        QCOMPARE(graph->drawing()->layoutStyle(), LayoutStyle::Hierarchical);
        QVERIFY(ChooseFromGridMenu(second.window()->SGMatrix, QStringLiteral("Importieren aus…")));
        QTRY_COMPARE(dialogs.asked.size(), 2);
    }
    // With nothing stored yet, the first dialog opens in Data; the second, for an import, opens in
    // the folder chosen during the export of the first run.
    QCOMPARE(dialogs.asked[0].folder, QDir::current().absoluteFilePath(QStringLiteral("Data")));
    QCOMPARE(dialogs.asked[1].folder, folder);
    // The main window keeps its designed size.
    QVERIFY(program.start());
    // This program was started after the graph window had been used, and its main window must
    // still come up at 800 by 600.
    QCOMPARE(program.window()->size(), QSize(800, 600));
}

QTEST_MAIN(TestDesktop)
#include "tst_desktop.moc"
