/*
 * Drives the main window as a user would and checks what its import and export buttons do to the
 * message boxes, the grid, the global Matrix and Knotennamen, and the files in Data. QTest calls
 * init before and cleanup after each data row, so a test starts with a newly started program and
 * its box recorder. Export tests compare the bytes written; import tests mostly copy a fixture
 * into Data, enter its name and click. The failure tests record the state first, put a
 * FaultyFileSystem in place around the one click, and then demand that nothing has changed.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include "CellTexts.h"
#include "FaultyFileSystem.h"
#include "FileBytes.h"
#include "GuiHelpers.h"
#include "HelperChecks.h"
#include "RunningProgram.h"
#include "document/GraphDocument.h"
#include "forms/Startup.h"
#include "forms/UKantrel.h"
#include "forms/UNamenFrame.h"
#include "toolkit/SpinField.h"
#include "toolkit/StringGrid.h"

// Import and export through the window's buttons and the file name field, in a
// working directory of their own.
Q_DECLARE_METATYPE(FaultyFileSystem::Call)

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void exportNeedsAFileName();
    void exportAsMatrix();
    void exportAsList();
    void exportStopsAtACellThatIsNoNumber();
    void importList();
    void importWithoutNamesKeepsDefaultNames();
    void importOfAnIncompatibleLengthChangesNothing();
    // A slot whose name ends in _data is no test of its own: QTest runs it first to fill the table
    // from which the slot without the suffix fetches its rows.
    void failedImportChangesNothing_data();
    void failedImportChangesNothing();
    void failingFileChangesNothing_data();
    void failingFileChangesNothing();
    void failingExportKeepsTheFile_data();
    void failingExportKeepsTheFile();
    void roundTripThroughTheWindow_data();
    void roundTripThroughTheWindow();

private:
    ProgramPerTest program{ProgramPerTest::Directory::Scratch};
    // Both pointers are borrowed from program. They are set in init after a successful start and
    // must not be used once cleanup has stopped the program.
    TKantrel* w = nullptr;
    BoxRecorder* boxes = nullptr;

    // The name is given without folder or extension: "g1" in the field stands for Data/g1.txt on
    // disk. The result is marked nodiscard so that a test can't go on unnoticed after a failed
    // set-up.
    [[nodiscard]] bool setFileName(const QString& name);
    [[nodiscard]] bool copyFixture(const QString& fixture, const QString& name);
    QByteArray fileBytes(const QString& name) const;
    // Everything a failed import must leave as it was.
    QStringList windowState() const;
    // A document that differs from anything the file holds, with an open panel.
    void changeTheDocument();
};

void TestCommands::init() {
    QVERIFY(program.start());
    w = program.window();
    boxes = program.boxes();
}

void TestCommands::cleanup() {
    program.stop();
}

bool TestCommands::setFileName(const QString& name) {
    return TypeInto(w->EDatei, name);
}

bool TestCommands::copyFixture(const QString& fixture, const QString& name) {
    // QFile::copy does not overwrite, so the name must be new in Data, and the folder must exist.
    // QVERIFY can't be used here because it leaves with a plain return, while this function has to
    // return a bool.
    HELPER_VERIFY(
        QFile::copy(QStringLiteral(KANTREL_TEST_DATA "/") + fixture, "Data/" + name + ".txt"));
    return true;
}

QByteArray TestCommands::fileBytes(const QString& name) const {
    return ReadBytes("Data/" + name + ".txt");
}

QStringList TestCommands::windowState() const {
    // The panel's visibility is appended as "0" or "1", so a failed import that opened or closed
    // the panel would show up as a difference in the list.
    return program->documentState() << QString::number(w->NamenFrame1->isVisible());
}

void TestCommands::changeTheDocument() {
    QVERIFY(program->newMatrix(4));
    // setCell writes the text straight into the grid, leading blank included. The blank makes the
    // cell differ from what a rewrite from the number 12 would give.
    w->SGMatrix->setCell(3, 3, QStringLiteral(" 12"));
    Click(w->BKnotenUmbenennen);
    w->NamenFrame1->SGNamen->setCell(1, 2, QStringLiteral("Bonn"));
    Click(w->NamenFrame1->BNamenOK);
}

void TestCommands::exportNeedsAFileName() {
    Click(w->BExMatrix);
    Click(w->BExList);
    // The recorder collects boxes across clicks, so two clicks without a name must have left
    // exactly two entries, one for each export button.
    QCOMPARE(boxes->texts(),
             (QStringList{"Bitte Dateinamen eintragen!", "Bitte Dateinamen eintragen!"}));
    QVERIFY(QDir("Data").isEmpty());
}

void TestCommands::exportAsMatrix() {
    QVERIFY(setFileName("g1"));
    Click(w->BExMatrix);
    QCOMPARE(boxes->texts(),
             QStringList{"Die Matrix wurde in die Datei g1.txt als Matrix geschrieben!"});
    // A new program holds five nodes A to E with all weights 0. The file has a two-line header,
    // one line for each matrix row, then one name a line, with CR LF throughout.
    QCOMPARE(fileBytes("g1"),
             QByteArray("ID:MATX;\r\nLEN:5;\r\n"
                        "0;0;0;0;0;\r\n0;0;0;0;0;\r\n0;0;0;0;0;\r\n0;0;0;0;0;\r\n0;0;0;0;0;\r\n"
                        "A\r\nB\r\nC\r\nD\r\nE\r\n"));
    QCOMPARE(QDir("Data").entryList(QDir::Files), QStringList{"g1.txt"});
}

void TestCommands::exportAsList() {
    // A weight typed as "-5" is exported as -5, one typed as " $1F" as 31.
    QVERIFY(TypeIntoCell(w->SGMatrix, 2, 2, "-5"));
    // The cell is given as column, then row, and two leading columns and rows are headers. So (4,
    // 6) is matrix column 2 in row 4, both counted from 0.
    QVERIFY(TypeIntoCell(w->SGMatrix, 4, 6, " $1F"));
    QVERIFY(setFileName("liste"));
    Click(w->BExList);
    QCOMPARE(boxes->texts(),
             QStringList{"Die Matrix wurde in die Datei liste.txt als Liste geschrieben!"});
    // Each # line is one matrix row with column~weight entries. Cell (2, 2) gives "#0~-5;" in the
    // first line and cell (4, 6) gives "#2~31;" in the fifth; rows holding just zeros shrink to a
    // bare "#".
    QCOMPARE(fileBytes("liste"),
             QByteArray("ID:LIST;\r\nLEN:5;\r\n#0~-5;\r\n#\r\n#\r\n#\r\n#2~31;\r\n"
                        "A\r\nB\r\nC\r\nD\r\nE\r\n"));
}

void TestCommands::exportStopsAtACellThatIsNoNumber() {
    QVERIFY(setFileName("nie"));
    // Text that never went through the grid's check on leaving.
    w->SGMatrix->setCell(3, 4, QStringLiteral("abc"));
    Click(w->BExMatrix);
    QCOMPARE(boxes->boxes.size(), std::size_t(1));
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Error);
    QCOMPARE(boxes->boxes[0].text, QStringLiteral("'abc' ist kein gültiger Integerwert."));
    // The bad cell must stop the export before a file appears, so not even a header or a
    // half-written matrix may be left.
    QVERIFY(QDir("Data").isEmpty());
}

void TestCommands::importList() {
    QVERIFY(copyFixture("example_list.txt", "drei"));
    // The rename button is clicked while the old names are still in force, so the SGNamen check
    // below also proves that the import refreshes the panel's list.
    Click(w->BKnotenUmbenennen);
    Click(w->RBIm);
    QVERIFY(setFileName("drei"));
    Click(w->BImport);
    QCOMPARE(boxes->texts(), QStringList{"Eine Liste der Größe 3 wurde als Matrix importiert!"});
    QCOMPARE(w->SEKnoten->text(), QStringLiteral("3"));
    // Three nodes plus the two header columns make five.
    QCOMPARE(w->SGMatrix->cells().colCount(), 5);
    QCOMPARE(w->SGMatrix->cell(3, 2), QStringLiteral("5"));
    QCOMPARE(w->SGMatrix->cell(4, 3), QStringLiteral("2"));
    QCOMPARE(w->SGMatrix->cell(2, 4), QStringLiteral("7"));
    QCOMPARE(w->SGMatrix->cell(2, 2), QStringLiteral("0"));
    QCOMPARE(w->SGMatrix->cell(4, 0), QStringLiteral("C"));
    QCOMPARE(w->NamenFrame1->SGNamen->cell(1, 3), QStringLiteral("C"));
    // The global Matrix takes the column first and has no headers, so grid cell (3, 2) is
    // Matrix[1][0]: two is taken off each index.
    QCOMPARE(Matrix[1][0], 5);
}

void TestCommands::importWithoutNamesKeepsDefaultNames() {
    QVERIFY(copyFixture("missing_names.txt", "ohne"));
    Click(w->RBIm);
    QVERIFY(setFileName("ohne"));
    Click(w->BImport);
    QCOMPARE(boxes->texts(), QStringList{"Eine Liste der Größe 3 wurde als Matrix importiert!"});
    for (int k = 1; k <= 3; ++k) {
        // Default names count up from A: k = 1 gives "A" and k = 3 gives "C". The same name must
        // stand in the column header, the row header and the names panel.
        const QString name(QChar(u'A' + k - 1));
        QCOMPARE(w->SGMatrix->cell(k + 1, 0), name);
        QCOMPARE(w->SGMatrix->cell(0, k + 1), name);
        QCOMPARE(w->NamenFrame1->SGNamen->cell(1, k), name);
    }
}

void TestCommands::importOfAnIncompatibleLengthChangesNothing() {
    QVERIFY(copyFixture("len_0.txt", "null"));
    // "007" is a text that would not survive being rewritten from its number, so a grid refilled
    // with equal values would not go unnoticed.
    w->SGMatrix->setCell(2, 2, QStringLiteral("007"));
    const QStringList before = windowState();
    Click(w->RBIm);
    QVERIFY(setFileName("null"));
    Click(w->BImport);
    QCOMPARE(
        boxes->texts(),
        QStringList{
            "Die in der Datei angegebene \"Länge\" ist nicht mit diesem Programm kompatibel!"});
    QCOMPARE(windowState(), before);
}

void TestCommands::failedImportChangesNothing_data() {
    // The fixture column also steers the set-up: a file name is copied to Data, an empty string
    // copies nothing, and "-" removes the Data folder altogether.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("error");
    QTest::newRow("bad last body line") << "bad_last_line.txt"
                                        << "f"
                                        << "'x' ist kein gültiger Integerwert.";
    QTest::newRow("missing file") << ""
                                  << "fehlt"
                                  << "Datei nicht gefunden.";
    QTest::newRow("empty name field") << ""
                                      << ""
                                      << "Datei nicht gefunden.";
    QTest::newRow("no Data folder") << "-"
                                    << "f"
                                    << "Ungültiger Dateiname.";
}

void TestCommands::failedImportChangesNothing() {
    QFETCH(QString, fixture);
    QFETCH(QString, fileName);
    QFETCH(QString, error);
    if (fixture == "-")
        QVERIFY(QDir("Data").removeRecursively());
    else if (!fixture.isEmpty())
        QVERIFY(copyFixture(fixture, fileName));
    changeTheDocument();
    Click(w->RBIm);
    QVERIFY(setFileName(fileName));
    // Taken after the radio button and the name field are set, so what remains between the two
    // snapshots is the import click alone.
    const QStringList before = windowState();

    // Boxes raised during the set-up are dropped here; the comparison below expects the import's
    // own box and no other.
    boxes->clear();
    Click(w->BImport);
    QCOMPARE(boxes->texts(), QStringList{error});
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Error);
    QCOMPARE(windowState(), before);
}

void TestCommands::failingFileChangesNothing_data() {
    using Call = FaultyFileSystem::Call;
    QTest::addColumn<QString>("fixture");
    // A column of this type works because the enum is declared as a metatype at the top; QFETCH
    // must name the same type.
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("bytesBeforeFailure");
    QTest::addColumn<QString>("error");
    // A read that fails at any byte of a matrix file: in the header, the body, the
    // names. The LF after the last name is never needed: a failure there comes too
    // late to matter, and the file is imported.
    const QString matrix = "example_matrix.txt";
    // Gives an empty array if the fixture can't be opened. lastIndexOf then returns -1,
    // matrixNeeds becomes 0, and a single row with k = 0 is left.
    const auto fixtureBytes = [](const QString& fixture) {
        QFile file(QStringLiteral(KANTREL_TEST_DATA "/") + fixture);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray matrixBytes = fixtureBytes(matrix);
    // Counts the bytes up to and including the last CR. For a file of n bytes ending in CR LF that
    // is n - 1, so the rows k = n - 1 and k = n expect a successful import and all smaller k the
    // error.
    const auto matrixNeeds = int(matrixBytes.lastIndexOf('\r')) + 1;
    // The upper bound is inclusive: with k equal to the size, every byte is delivered and the read
    // fails where the end of the file would be found.
    for (int k = 0; k <= matrixBytes.size(); ++k)
        QTest::addRow("matrix file, read fails after %d bytes", k)
            << matrix << Call::Read << EIO << k
            << (k < matrixNeeds
                    ? QStringLiteral("E/A-Fehler 5.")
                    : QStringLiteral("Eine Matrix der Größe 3 wurde als Matrix importiert!"));
    // The list format is sampled at a few offsets instead of at every byte.
    for (const int k : {0, 9, 18, 30, 40, 46})
        QTest::addRow("list file, read fails after %d bytes", k)
            << "example_list.txt" << Call::Read << EIO << k << "E/A-Fehler 5.";
    QTest::newRow("open, input/output error")
        << matrix << Call::Open << EIO << 0 << "E/A-Fehler 5.";
    QTest::newRow("open, too many files")
        << matrix << Call::Open << EMFILE << 0 << "Zu viele geöffnete Dateien.";
    QTest::newRow("open, access denied")
        << matrix << Call::Open << EACCES << 0 << "Dateizugriff verweigert.";
    QTest::newRow("file type unknown") << matrix << Call::Fstat << EIO << 0 << "E/A-Fehler 5.";
}

void TestCommands::failingFileChangesNothing() {
    QFETCH(QString, fixture);
    QFETCH(FaultyFileSystem::Call, call);
    QFETCH(int, errorCode);
    QFETCH(int, bytesBeforeFailure);
    QFETCH(QString, error);
    QVERIFY(copyFixture(fixture, "f"));
    changeTheDocument();
    Click(w->RBIm);
    QVERIFY(setFileName("f"));
    const QStringList before = windowState();

    boxes->clear();
    FaultyFileSystem faulty(call, errorCode, std::size_t(bytesBeforeFailure));
    {
        // The block limits the faulty file system to the click. The fixture was copied and the
        // state recorded with the real one, and the checks after the block run without it too.
        FileSystemInPlace inPlace(faulty);
        Click(w->BImport);
    }
    QCOMPARE(boxes->texts(), QStringList{error});
    // The rows whose failure comes too late are told apart by their success message. They must
    // show the imported graph, so the comparison with the old state is skipped for them.
    if (error.endsWith("importiert!")) {
        QCOMPARE(w->SGMatrix->cell(3, 2), QStringLiteral("5"));
        QCOMPARE(w->SEKnoten->text(), QStringLiteral("3"));
        return;
    }
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Error);
    QCOMPARE(windowState(), before);
}

void TestCommands::failingExportKeepsTheFile_data() {
    using Call = FaultyFileSystem::Call;
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("bytesBeforeFailure");
    QTest::addColumn<QString>("error");
    // The rows follow an export through its stages: writing, flushing, closing and renaming. The
    // disk fills after 20 bytes, so part of the new content has already been written by then.
    QTest::newRow("disk full") << Call::Write << ENOSPC << 20 << "Zu wenig Speicherplatz.";
    QTest::newRow("write error") << Call::Write << EIO << 0 << "E/A-Fehler 5.";
    QTest::newRow("flush to disk") << Call::Fsync << EIO << 0 << "E/A-Fehler 5.";
    QTest::newRow("close") << Call::Close << ENOSPC << 0 << "Zu wenig Speicherplatz.";
    QTest::newRow("put in place") << Call::Rename << EIO << 0 << "E/A-Fehler 5.";
}

void TestCommands::failingExportKeepsTheFile() {
    QFETCH(FaultyFileSystem::Call, call);
    QFETCH(int, errorCode);
    QFETCH(int, bytesBeforeFailure);
    QFETCH(QString, error);
    QVERIFY(copyFixture("example_list.txt", "alt"));
    // The old file is a list and the export writes a matrix, so any overwriting would change these
    // bytes.
    const QByteArray old = fileBytes("alt");
    QVERIFY(setFileName("alt"));
    FaultyFileSystem faulty(call, errorCode, std::size_t(bytesBeforeFailure));
    {
        FileSystemInPlace inPlace(faulty);
        Click(w->BExMatrix);
    }
    QCOMPARE(boxes->texts(), QStringList{error});
    QCOMPARE(boxes->boxes[0].kind, BoxKind::Error);
    QCOMPARE(fileBytes("alt"), old);
    // Hidden entries are listed as well, so a temporary file left behind by the failed export
    // would be found whatever its name.
    QCOMPARE(QDir("Data").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList{"alt.txt"});
}

void TestCommands::roundTripThroughTheWindow_data() {
    QTest::addColumn<bool>("asList");
    QTest::newRow("matrix") << false;
    QTest::newRow("list") << true;
}

void TestCommands::roundTripThroughTheWindow() {
    QFETCH(bool, asList);
    // The smallest and the largest 32-bit value, the latter typed in hexadecimal, test the limits
    // of the weight range on the way out and back.
    w->SGMatrix->setCell(2, 3, QStringLiteral("-2147483648"));
    w->SGMatrix->setCell(6, 2, QStringLiteral("$7FFFFFFF"));
    w->SGMatrix->setCell(4, 4, QStringLiteral("-1"));
    Click(w->BKnotenUmbenennen);
    w->NamenFrame1->SGNamen->setCell(1, 1, QStringLiteral("Köln €"));
    // The fifth name is left empty on purpose: it ends the file as a blank line and must still
    // come back as a name. The euro sign and the umlaut test the character encoding.
    w->NamenFrame1->SGNamen->setCell(1, 5, QString());
    Click(w->NamenFrame1->BNamenOK);
    QVERIFY(setFileName("rund"));
    Click(asList ? w->BExList : w->BExMatrix);
    // The import replaces the global Matrix, so its weights are copied cell by cell into a matrix
    // of the same size before that happens.
    const WeightMatrix weights = [] {
        WeightMatrix copy = WeightMatrix::zeroed(Matrix.size());
        std::copy(Matrix.data(), Matrix.data() + Matrix.cellCount(), copy.data());
        return copy;
    }();
    const std::vector<std::string> names = Knotennamen;

    // A smaller document takes the place of the exported one; otherwise the old weights and names
    // would still be there and an import that did nothing would pass.
    QVERIFY(program->newMatrix(2));
    Click(w->RBIm);
    Click(w->BImport);
    // The export has already recorded its own box, so the import's message is the last one.
    QCOMPARE(boxes->texts().last(),
             asList ? QStringLiteral("Eine Liste der Größe 5 wurde als Matrix importiert!")
                    : QStringLiteral("Eine Matrix der Größe 5 wurde als Matrix importiert!"));
    QVERIFY(Matrix == weights);
    QCOMPARE(Knotennamen, names);
    // The value was typed as $7FFFFFFF and comes back in decimal, because the file holds the
    // number and not the text of the cell.
    QCOMPARE(w->SGMatrix->cell(6, 2), QStringLiteral("2147483647"));
    QCOMPARE(w->SGMatrix->cell(2, 0), QStringLiteral("Köln €"));
    QCOMPARE(w->SEKnoten->text(), QStringLiteral("5"));
}

// The class is declared in this source file, so the generated moc code must be included here;
// without it the signals and slots machinery would be missing when linking.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
