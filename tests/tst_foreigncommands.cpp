/*
 * Drives the export and import commands of the matrix grid and the opening of a start file in a
 * running program, then checks what is left in the window, the document and the Data folder.
 * Before each test init() starts the program and puts a presenter in the file dialog's place,
 * which notes the request in asked and gives back answer. A test therefore sets answer and writes
 * its input before it runs the command, and afterwards compares the recorded boxes, the grid and
 * the bytes on disk. cleanup() takes the presenter out again, because it refers to this test
 * object.
 */
#include <QApplication>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include "CellTexts.h"
#include "FileBytes.h"
#include "GuiHelpers.h"
#include "RunningProgram.h"
#include "document/GraphDocument.h"
#include "document/MatrixProcedures.h"
#include "exchange/ExchangeCommands.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "toolkit/FileDialog.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

namespace {
// Serves both as a chosen filter and as the expected first entry of the import dialog's list. It
// covers *.txt, so the exchange files can be picked with it, but no DOT extension.
const QString kEveryReadableFile = QStringLiteral("Alle lesbaren Dateien (*.txt *.csv *.graphml)");
}  // namespace

// "Exportieren nach…" and "Importieren aus…" of the matrix grid's context menu,
// with the file dialog answered through its seam, and the file given at start.
class TestForeignCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportThroughTheDialog_data();
    void exportThroughTheDialog();
    void importThroughTheDialog_data();
    void importThroughTheDialog();
    void replacingAFileIsAskedFirst();
    void cancelledDialogDoesNothing();
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void startFileIsImported_data();
    void startFileIsImported();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;

    // One request to the file dialog, copied when it is made, so that a test can check it after
    // the command has returned.
    struct Asked {
        FileDialogMode mode;
        QString caption, folder;
        QStringList filters;
    };
    // One entry for each dialog the program opened; its size shows that a command asked exactly
    // once.
    QList<Asked> asked;
    // What the dialog gives back. Without a value it stands for a cancelled dialog, which is the
    // state init() leaves.
    std::optional<FileChoice> answer;
    FileDialogPresenter previous;

    // Chooses the command in the grid's context menu, as a user does.
    [[nodiscard]] bool runMenuCommand(const QString& caption);
    QStringList windowState() const;
    void changeTheDocument();
};

void TestForeignCommands::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
    // One test object serves all tests and data rows, so the requests and the answer of the last
    // one have to go.
    asked.clear();
    answer.reset();
    // The lambda reads answer only when the dialog is asked for, so a test may change it between
    // two commands.
    previous = SetFileDialogPresenter([this](FileDialogMode mode, const QString& caption,
                                             const QString& folder, const QStringList& filters) {
        asked.push_back({mode, caption, folder, filters});
        return answer;
    });
}

void TestForeignCommands::cleanup() {
    SetFileDialogPresenter(previous);
    program.stop();
}

bool TestForeignCommands::runMenuCommand(const QString& caption) {
    w->SGMatrix->setFocus();
    return ChooseFromGridMenu(w->SGMatrix, caption);
}

// Flattens what an import could change into one list: both grids, the names and weights of the
// document, and the count field. Grid and document are both in it, so a change that reached only
// one of them still shows. fromLatin1 turns each byte into a character of its own, which is enough
// for comparing names but not for showing them.
QStringList TestForeignCommands::windowState() const {
    QStringList state =
        CellTexts(w->SGMatrix->cells()) + CellTexts(w->NamenFrame1->SGNamen->cells());
    for (const std::string& name : Knotennamen) state << QString::fromLatin1(name.c_str());
    for (int c = 0; c < Matrix.size(); ++c)
        for (int r = 0; r < Matrix.size(); ++r) state << QString::number(Matrix[c][r]);
    state << w->SEKnoten->text();
    return state;
}

// Leaves three nodes with the edges A to B of 5 and C to A of -7. The grid has two heading columns
// and two heading rows, and cells are given column first: column 3, row 2 is the weight from A to
// B, and column 2, row 4 the one from C to A.
void TestForeignCommands::changeTheDocument() {
    w->SEKnoten->setValue(3);
    Click(w->BAkzeptieren);
    QVERIFY(TypeIntoCell(w->SGMatrix, 3, 2, "5"));
    QVERIFY(TypeIntoCell(w->SGMatrix, 2, 4, "-7"));
}

void TestForeignCommands::exportThroughTheDialog_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("content");
    // The typed name g has no extension and gets the one of the chosen filter.
    QTest::newRow("CSV matrix, extension added")
        << "g"
        << "CSV-Matrix (*.csv)"
        << "g.csv"
        << "Die Matrix wurde in die Datei g.csv als CSV-Matrix geschrieben!"
        << QByteArray(";A;B;C\nA;0;5;0\nB;0;0;0\nC;-7;0;0\n");
    // Both CSV filters end in .csv, so here only the filter can tell the edge list from the
    // matrix.
    QTest::newRow("edge list by its filter")
        << "k.csv"
        << "CSV-Kantenliste (*.csv)"
        << "k.csv"
        << "Die Matrix wurde in die Datei k.csv als CSV-Kantenliste geschrieben!"
        << QByteArray("Source;Target;Weight\nA;B;5\nC;A;-7\n");
    // The extension .gv outweighs the CSV filter.
    QTest::newRow("DOT by the extension typed")
        << "d.gv"
        << "CSV-Matrix (*.csv)"
        << "d.gv"
        << "Die Matrix wurde in die Datei d.gv als DOT geschrieben!"
        << QByteArray(
               "digraph G {\n  n0 [label=\"A\"];\n  n1 [label=\"B\"];\n  n2 "
               "[label=\"C\"];\n  n0 -> n1 [label=\"5\"];\n  n2 -> n0 [label=\"-7\"];\n}\n");
}

void TestForeignCommands::exportThroughTheDialog() {
    QFETCH(QString, typed);
    QFETCH(QString, filter);
    QFETCH(QString, file);
    QFETCH(QString, message);
    QFETCH(QByteArray, content);
    changeTheDocument();
    // Without this the check for no unexported changes at the end would prove nothing.
    QVERIFY(w->hasUnexportedChanges());
    answer = FileChoice{QDir::current().filePath("Data/" + typed), filter};
    QVERIFY(runMenuCommand(QStringLiteral("Exportieren nach…")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].mode, FileDialogMode::Save);
    QCOMPARE(asked[0].caption, QStringLiteral("Exportieren nach"));
    QCOMPARE(asked[0].folder, QDir::current().absoluteFilePath("Data"));
    QCOMPARE(asked[0].filters, (QStringList{"CSV-Matrix (*.csv)", "CSV-Kantenliste (*.csv)",
                                            "GraphML (*.graphml)", "DOT (*.dot *.gv)"}));
    // Just one box: the file is new, so there is no question about replacing it.
    QCOMPARE(boxes->texts(), QStringList{message});
    QCOMPARE(ReadBytes("Data/" + file), content);
    QVERIFY(!w->hasUnexportedChanges());
}

// Every row describes the same graph, Köln and Bonn with weight 1 in both directions, so that one
// set of expectations fits them all.
void TestForeignCommands::importThroughTheDialog_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("GraphML")
        << "g.graphml"
        << "GraphML (*.graphml)"
        << QByteArray(
               "<graphml><graph edgedefault='undirected'><node id='Köln'/><node id='Bonn'/>"
               "<edge source='Köln' target='Bonn'/></graph></graphml>")
        << "Ein Graph der Größe 2 wurde aus GraphML importiert!";
    // The extension .csv outweighs the GraphML filter, and the header in the content then decides
    // for the edge list.
    QTest::newRow("edge list found by content under another filter")
        << "e.csv"
        << "GraphML (*.graphml)" << QByteArray("Source,Target\nKöln,Bonn\nBonn,Köln\n")
        << "Ein Graph der Größe 2 wurde aus CSV-Kantenliste importiert!";
    QTest::newRow("CSV matrix") << "m.csv"
                                << "CSV-Matrix (*.csv)"
                                << QByteArray(";Köln;Bonn\nKöln;0;1\nBonn;1;0\n")
                                << "Ein Graph der Größe 2 wurde aus CSV-Matrix importiert!";
    // The byte F6 followed by a letter is no UTF-8, so the file is read as Windows-1252 and the
    // box says so in a second line.
    QTest::newRow("Windows-1252, told in the message")
        << "w.csv"
        << "CSV-Matrix (*.csv)" << QByteArray(";K\xF6ln;Bonn\r\nK\xF6ln;0;1\r\nBonn;1;0\r\n")
        << "Ein Graph der Größe 2 wurde aus CSV-Matrix importiert!\nDie Datei ist kein gültiges "
           "UTF-8 und wurde als Windows-1252 gelesen.";
    QTest::newRow("GraphML under every readable file")
        << "g.graphml" << kEveryReadableFile
        << QByteArray(
               "<graphml><graph><node id='Köln'/><node id='Bonn'/><edge source='Köln' "
               "target='Bonn'/><edge source='Bonn' target='Köln'/></graph></graphml>")
        << "Ein Graph der Größe 2 wurde aus GraphML importiert!";
    // The program's own exchange files are read there too.
    QTest::newRow("exchange file under every readable file")
        << "x.txt" << kEveryReadableFile
        << QByteArray("ID:MATX;\r\nLEN:2;\r\n0;1;\r\n1;0;\r\nK\xF6ln\r\nBonn\r\n")
        << "Eine Matrix der Größe 2 wurde als Matrix importiert!";
}

void TestForeignCommands::importThroughTheDialog() {
    QFETCH(QString, file);
    QFETCH(QString, filter);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    changeTheDocument();
    // Taken before the import, for the comparison after Ctrl+Z.
    const QStringList before = CellTexts(w->SGMatrix->cells());
    QVERIFY(WriteBytes("Data/" + file, content));
    answer = FileChoice{QDir::current().filePath("Data/" + file), filter};
    QVERIFY(runMenuCommand(QStringLiteral("Importieren aus…")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].mode, FileDialogMode::Open);
    QCOMPARE(asked[0].caption, QStringLiteral("Importieren aus"));
    QCOMPARE(asked[0].filters, (QStringList{kEveryReadableFile, "CSV-Matrix (*.csv)",
                                            "CSV-Kantenliste (*.csv)", "GraphML (*.graphml)"}));
    QCOMPARE(boxes->texts(), QStringList{message});
    // As "Importieren" leaves the window: count, grid, names, a fresh state.
    QCOMPARE(w->SEKnoten->value(), 2);
    // The cells come row by row, four to a row: two heading rows with names and numbers, then each
    // node's name, number and weights.
    QCOMPARE(CellTexts(w->SGMatrix->cells()),
             (QStringList{"", "", "Köln", "Bonn", "", "", "1", "2", "Köln", "1", "0", "1", "Bonn",
                          "2", "1", "0"}));
    // The document keeps names as Windows-1252 bytes, so the ö is the single byte F6.
    QCOMPARE(Knotennamen, (std::vector<std::string>{"K\xF6ln", "Bonn"}));
    QCOMPARE(w->NamenFrame1->SGNamen->cell(1, 1), QStringLiteral("Köln"));
    QVERIFY(!w->hasUnexportedChanges());
    // Ctrl+Z gives back the graph before the import, as after "Importieren".
    QTest::keyClick(w->SGMatrix, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(CellTexts(w->SGMatrix->cells()), before);
    QCOMPARE(w->SEKnoten->value(), 3);
}

void TestForeignCommands::replacingAFileIsAskedFirst() {
    changeTheDocument();
    QVERIFY(WriteBytes("Data/alt.graphml", "alt"));
    // The name is given without its extension, so the question has to be about the completed name
    // alt.graphml and not about alt.
    answer =
        FileChoice{QDir::current().filePath("Data/alt"), QStringLiteral("GraphML (*.graphml)")};
    boxes->answer = false;
    QVERIFY(runMenuCommand(QStringLiteral("Exportieren nach…")));
    QCOMPARE(
        boxes->texts(),
        QStringList{"Die Datei \u201Ealt.graphml\u201C gibt es schon. Soll sie ersetzt werden?"});
    QCOMPARE(ReadBytes("Data/alt.graphml"), QByteArray("alt"));
    QVERIFY(w->hasUnexportedChanges());

    // Drops the first question, so that the two texts counted below belong to the second export
    // alone.
    boxes->clear();
    boxes->answer = true;
    QVERIFY(runMenuCommand(QStringLiteral("Exportieren nach…")));
    QCOMPARE(boxes->texts().size(), 2);  // the question, then the export's message
    QVERIFY(ReadBytes("Data/alt.graphml").startsWith("<?xml"));
    QVERIFY(!w->hasUnexportedChanges());
}

// answer stays without a value here, so both dialogs are cancelled.
void TestForeignCommands::cancelledDialogDoesNothing() {
    changeTheDocument();
    // The export brings the document up to date from the grid before it asks.
    MatrixUebernehmen();
    const QStringList before = windowState();
    QVERIFY(runMenuCommand(QStringLiteral("Exportieren nach…")));
    QVERIFY(runMenuCommand(QStringLiteral("Importieren aus…")));
    QCOMPARE(asked.size(), 2);
    QVERIFY(boxes->texts().isEmpty());
    QCOMPARE(windowState(), before);
    QVERIFY(QDir("Data").isEmpty());
}

void TestForeignCommands::failedImportChangesNothing_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("box");
    QTest::newRow("a bad weight") << "m.csv" << QByteArray(";A;B\nA;0;1\nB;zwei;0\n")
                                  << "'zwei' in Zeile 3 ist kein gültiger Integerwert.";
    // One edge is enough: nodes given by number make the highest number the node count, here
    // 10000, which is more than the program takes.
    QTest::newRow("10000 nodes") << "e.csv" << QByteArray("Source;Target\n1;10000\n")
                                 << IncompatibleLengthMessage();
    QTest::newRow("unknown format")
        << "t.xls" << QByteArray("x") << "Das Format der Datei t.xls ist unbekannt.";
    QTest::newRow("a DTD") << "d.graphml"
                           << QByteArray("<!DOCTYPE graphml [<!ENTITY e 'x'>]><graphml/>")
                           << "Die GraphML-Datei enthält in Zeile 1 eine DTD oder Entität; "
                              "beides wird nicht gelesen.";
}

void TestForeignCommands::failedImportChangesNothing() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QString, box);
    changeTheDocument();
    const QStringList before = windowState();
    QVERIFY(WriteBytes("Data/" + file, content));
    // The empty filter leaves the choice of format to the file itself.
    answer = FileChoice{"Data/" + file, QString()};
    QVERIFY(runMenuCommand(QStringLiteral("Importieren aus…")));
    QCOMPARE(boxes->texts(), QStringList{box});
    QCOMPARE(windowState(), before);
    QVERIFY(w->hasUnexportedChanges());
}

void TestForeignCommands::startFileIsImported_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<int>("nodes");
    QTest::newRow("exchange file")
        << "s.txt" << QByteArray("ID:LIST;\r\nLEN:7;\r\n") << QStringList() << 7;
    QTest::newRow("GraphML") << "s.graphml" << QByteArray("<graphml><node id='a'/></graphml>")
                             << QStringList() << 1;
    // An empty name makes the test open none.csv, which does not exist; the 5 nodes are those the
    // program starts with.
    QTest::newRow("missing file") << "" << QByteArray() << QStringList{"Datei nicht gefunden."}
                                  << 5;
    // Not announced, but what the reading changed is told.
    QTest::newRow("names changed")
        << "s.csv" << QByteArray("Source;Target\n\xC5\x81\xC3\xB3\x64\xC5\xBA;B\n")
        << QStringList{"Ein Name enthielt Zeichen außerhalb von Windows-1252, sie wurden zu "
                       "„?“: „Łódź“ wurde zu „?ód?“."}
        << 2;
    QTest::newRow("unknown format")
        << "s.odt" << QByteArray("x") << QStringList{"Das Format der Datei s.odt ist unbekannt."}
        << 5;
}

void TestForeignCommands::startFileIsImported() {
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(QStringList, shown);
    QFETCH(int, nodes);
    if (!file.isEmpty()) QVERIFY(WriteBytes(file, content));
    w->openStartFile(QDir::current().filePath(file.isEmpty() ? "none.csv" : file));
    QCOMPARE(boxes->texts(), shown);
    QCOMPARE(w->SEKnoten->value(), nodes);
    // The count field and the document are checked separately, as either could be left behind.
    QCOMPARE(NodeCount(), nodes);
}

QTEST_MAIN(TestForeignCommands)
#include "tst_foreigncommands.moc"
