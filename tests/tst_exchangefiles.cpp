/*
 * Exports and imports whole exchange files in a scratch working directory and checks the bytes,
 * the German messages and the state of the folder afterwards. init gives each test an empty Data
 * folder and a document of five nodes bound to two grids; the tests export that document or
 * weights of their own and read files back with DateiLesen. Failures come from real obstacles such
 * as permissions, from a lowered descriptor limit, or from a FaultyFileSystem put in place for one
 * scope. Exports under such a fault run in a block of their own, so that the checks after it use
 * the real file system.
 */
#include <fcntl.h>
#include <sys/fsuid.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>
#include <climits>
#include <cstring>
#include <memory>
#include <optional>
#include <random>

#include "CellTexts.h"
#include "FaultyFileSystem.h"
#include "FileBytes.h"
#include "HelperChecks.h"
#include "RandomDocument.h"
#include "ScratchDirectory.h"
#include "Thrown.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/MatrixProcedures.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/FormatError.h"

Q_DECLARE_METATYPE(FaultyFileSystem::Call)

// The import and export of whole exchange files below Data in the working
// directory: paths, messages, fixture files, what every failure leaves behind.
class TestExchangeFiles : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void pathIsTheFieldTextAsTyped();
    void messages();
    void unicodeFileName();
    void exportOfTheStartDocument();

    void importsFixtures_data();
    void importsFixtures();
    void incompatibleLength_data();
    void incompatibleLength();
    void importIsAllOrNothing();
    void roundTrip_data();
    void roundTrip();
    void namesThatWouldBreakTheFile_data();
    void namesThatWouldBreakTheFile();

    void missingFolder_data();
    void missingFolder();
    void missingFile();
    void directoryInTheWay();
    void readOnlyFileIsRefused();
    void tooManyOpenFiles();
    void failingExportKeepsTheOldFile_data();
    void failingExportKeepsTheOldFile();
    void failingRead();

    void writesThroughSymbolicLinks_data();
    void writesThroughSymbolicLinks();
    void hardLinkedFileIsWrittenInPlace();
    void ownerGroupAndModeAreKept_data();
    void ownerGroupAndModeAreKept();
    void readOnlyFolderIsWrittenInPlace();
    void failingInPlaceWriteRestoresTheOldFile_data();
    void failingInPlaceWriteRestoresTheOldFile();
    void failedRestoreLeavesTheOldContentBeside();

private:
    std::unique_ptr<ScratchDirectory> dir;
    IntegerCells matrixCells{2, 2};
    TextCells namesCells{1, 1};
    // Filled anew by init and emptied by cleanup. It stands after the two grids it was made from,
    // so it is also destroyed before them.
    std::optional<GridBinding> binding;
};

namespace {

// One row for each body format.
void addBothFormats() {
    QTest::addColumn<BodyFormat>("format");
    QTest::newRow("matrix") << BodyFormat::FullMatrix;
    QTest::newRow("list") << BodyFormat::SparseList;
}

using Names = QList<QByteArray>;

// QFile::copy refuses to overwrite, so an earlier copy goes first; the result of the removal does
// not matter, since there may be none. A copy that fails must stop the caller, hence the result
// has to be checked.
[[nodiscard]] bool copyFixture(const QString& name) {
    QFile::remove("Data/" + name);
    HELPER_VERIFY(QFile::copy(QStringLiteral(KANTREL_TEST_DATA "/") + name, "Data/" + name));
    return true;
}

// Hidden entries are listed too, so a leftover temporary file shows up even if its name begins
// with a dot.
QStringList dataEntries() {
    return QDir("Data").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

// Every file and link below the working directory, links not followed, sorted.
QStringList allFiles() {
    QStringList files;
    // QDir::System brings in links whose target does not exist, which the row with a link into a
    // missing folder in writesThroughSymbolicLinks has to find.
    QDirIterator it(".", QDir::Files | QDir::System | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(".").relativeFilePath(it.next());
    files.sort();
    return files;
}

// Follows links and gives the target's data. The error of a failed call is dropped: the structure
// then stays zeroed, so a missing file shows as a mode, inode and link count of 0. The word struct
// is needed, as the function stat hides the type of the same name.
struct stat statOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info;
}

// The text of a symbolic link, exactly; empty for anything else.
QString linkText(const QString& path) {
    char text[4096];
    // readlink adds no terminating zero, so the text ends at the length returned.
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), text, sizeof text);
    return length < 0 ? QString() : QFile::decodeName(QByteArray(text, length));
}

// What the export of the start document writes as a matrix.
QByteArray startMatrix() {
    // Two header lines, five rows of zeros and five names: 93 bytes, which matters where a longer
    // old file has to be cut to size.
    return "ID:MATX;\r\nLEN:5;\r\n" + QByteArray("0;0;0;0;0;\r\n").repeated(5) +
           "A\r\nB\r\nC\r\nD\r\nE\r\n";
}

// Fills the matrix with some 5 MB of export, more than one write.
void makeLargeDocument() {
    // The fixed seed makes the document the same on every run. The tests rely on its export having
    // 5 385 575 bytes, and a change of seed, size or number format moves the offsets of the
    // failures.
    std::mt19937 random(5);
    MatrixInitialisieren(700);
    for (std::size_t i = 0; i < Matrix.cellCount(); ++i) Matrix.data()[i] = int32_t(random());
}

// File access as an ordinary user for one scope. Permission bits do not stop
// root, so as root the file system user becomes nobody; the folders must be
// open to that user.
class OrdinaryUser {
public:
    OrdinaryUser() {
        if (!root_) return;
        // setfsuid reports no failure; it returns the earlier ID either way. A second call with
        // the invalid ID -1 changes nothing and returns the ID now in force, which tells whether
        // the first one worked.
        setfsuid(kNobody);
        active_ = setfsuid(uid_t(-1)) == kNobody;
    }
    ~OrdinaryUser() {
        if (root_) setfsuid(0);
    }
    OrdinaryUser(const OrdinaryUser&) = delete;
    OrdinaryUser& operator=(const OrdinaryUser&) = delete;

    static constexpr uid_t kNobody = 65534;
    bool active() const { return active_; }

private:
    // Read before the constructor body runs, as a default member initializer. Without root,
    // active_ stays true, because the process is an ordinary user already.
    bool root_ = geteuid() == 0;
    bool active_ = true;
};

// The error text of a matrix export to Data/<name>.txt with an ordinary user's file
// access (empty when it succeeds), or nothing when that access cannot be had.
std::optional<QString> exportAsOrdinaryUser(const char* name) {
    // The chmod has to come before the change of user, since the user nobody may not alter a
    // folder of root's. Its failure comes back as an error text, which makes the caller's
    // comparison fail instead of skipping the test.
    if (::chmod(".", 0755) != 0) return QStringLiteral("the working folder stays closed");
    OrdinaryUser user;
    if (!user.active()) return std::nullopt;
    return errorOf([name] {
        WriteExchangeFile(ExchangePath(QString::fromLatin1(name)), BodyFormat::FullMatrix);
    });
}

Names namesOf(const std::vector<std::string>& names) {
    Names list;
    for (const auto& name : names) list << QByteArray::fromStdString(name);
    return list;
}

WeightMatrix copyOf(const WeightMatrix& weights) {
    WeightMatrix copy = WeightMatrix::zeroed(weights.size());
    std::copy(weights.data(), weights.data() + weights.cellCount(), copy.data());
    return copy;
}

QList<int> cellsOf(const WeightMatrix& weights) {
    return QList<int>(weights.data(), weights.data() + weights.cellCount());
}

// Lowers the limit of open files so that no descriptor is free, for one scope.
class NoFreeDescriptor {
public:
    NoFreeDescriptor() {
        getrlimit(RLIMIT_NOFILE, &old_);
        // open takes the lowest free number. If that is 5, the new limit of 5 allows just 0 to 4,
        // all of them in use, so the next open fails with EMFILE. Descriptors already open above
        // the limit go on working.
        const int lowestFree = ::open("/dev/null", O_RDONLY);
        ::close(lowestFree);
        // The hard limit stays as it was; otherwise an ordinary process could not raise the soft
        // limit again in the destructor.
        rlimit lowered = old_;
        lowered.rlim_cur = rlim_t(lowestFree);
        setrlimit(RLIMIT_NOFILE, &lowered);
    }
    ~NoFreeDescriptor() { setrlimit(RLIMIT_NOFILE, &old_); }

private:
    rlimit old_;
};

}  // namespace

void TestExchangeFiles::init() {
    // A fresh working directory for every test.
    dir.reset();  // the last test's directory goes first, with its way back
    dir = std::make_unique<ScratchDirectory>();
    QVERIFY(dir->ready());
    binding.emplace(matrixCells, &namesCells);
    // Five nodes, A to E, all weights zero: the document whose export startMatrix spells out.
    MatrixInitialisieren(5);
    MatrixNullen();
}

void TestExchangeFiles::cleanup() {
    // Runs after a failed test too, since a failing check merely returns from the test function.
    SetFileSystem(nullptr);
    binding.reset();
}

void TestExchangeFiles::pathIsTheFieldTextAsTyped() {
    // The text goes in unchanged: blanks stay, a typed ".txt" gets a second one, and an empty
    // field gives the name ".txt" instead of an error.
    QCOMPARE(ExchangePath("g1"), "Data/g1.txt");
    QCOMPARE(ExchangePath(" a b "), "Data/ a b .txt");
    QCOMPARE(ExchangePath("x.txt"), "Data/x.txt.txt");
    QCOMPARE(ExchangePath(""), "Data/.txt");
}

void TestExchangeFiles::messages() {
    QCOMPARE(ExportMessage("g1", BodyFormat::FullMatrix),
             "Die Matrix wurde in die Datei g1.txt als Matrix geschrieben!");
    QCOMPARE(ExportMessage("g1", BodyFormat::SparseList),
             "Die Matrix wurde in die Datei g1.txt als Liste geschrieben!");
    // An import message names the body format at its start and ends with "als Matrix" in both
    // cases, as either body is read into the matrix.
    QCOMPARE(ImportMessage(BodyFormat::FullMatrix, 12),
             "Eine Matrix der Größe 12 wurde als Matrix importiert!");
    QCOMPARE(ImportMessage(BodyFormat::SparseList, 3),
             "Eine Liste der Größe 3 wurde als Matrix importiert!");
    QCOMPARE(IncompatibleLengthMessage(),
             "Die in der Datei angegebene \"Länge\" ist nicht mit diesem Programm kompatibel!");
}

void TestExchangeFiles::unicodeFileName() {
    WriteExchangeFile(ExchangePath("Größe"), BodyFormat::FullMatrix);
    QCOMPARE(dataEntries(), QStringList{"Größe.txt"});
    QCOMPARE(DateiLesen(ExchangePath("Größe")).n, 5);
}

void TestExchangeFiles::exportOfTheStartDocument() {
    WriteExchangeFile(ExchangePath("g1"), BodyFormat::FullMatrix);
    QCOMPARE(ReadBytes("Data/g1.txt"), "ID:MATX;\r\nLEN:5;\r\n" +
                                           QByteArray("0;0;0;0;0;\r\n").repeated(5) +
                                           "A\r\nB\r\nC\r\nD\r\nE\r\n");
    // Goes into the same file, which has to hold the list alone afterwards. A node without edges
    // still gets a line, with just "#" on it.
    WriteExchangeFile(ExchangePath("g1"), BodyFormat::SparseList);
    QCOMPARE(ReadBytes("Data/g1.txt"), "ID:LIST;\r\nLEN:5;\r\n" + QByteArray("#\r\n").repeated(5) +
                                           "A\r\nB\r\nC\r\nD\r\nE\r\n");
    QCOMPARE(dataEntries(), QStringList{"g1.txt"});
}

void TestExchangeFiles::importsFixtures_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<BodyFormat>("format");
    QTest::addColumn<QList<int>>("weights");
    QTest::addColumn<Names>("names");
    // A text here means the import must fail with it; such rows leave weights and names empty, as
    // they are not looked at.
    QTest::addColumn<QString>("error");
    const auto M = BodyFormat::FullMatrix;
    const auto L = BodyFormat::SparseList;
    QTest::newRow("CR only") << "cr_only.txt" << M << QList<int>{0, 5, -7, 0}
                             << Names{"Anna", "Bert"} << QString();
    QTest::newRow("Ctrl-Z ends the names")
        << "ctrl_z.txt" << M << QList<int>{0, 5, -7, 0} << Names{"Anna", "Be"} << QString();
    QTest::newRow("missing names are default names")
        << "missing_names.txt" << L << QList<int>{0, 5, 0, 0, 0, 2, 7, 0, 0} << Names{"A", "B", "C"}
        << QString();
    QTest::newRow("extra names are not read")
        << "extra_names.txt" << M << QList<int>{0, 1, 2, 0} << Names{"X", "Y"} << QString();
    // Each of the 12 rows holds 0 to 11, so a wrong count or a shifted row shows at once.
    QList<int> twelve;
    for (int i = 0; i < 144; ++i) twelve << i % 12;
    Names defaults = namesOf(DefaultNames(12));
    QTest::newRow("LEN:1;2; is 12") << "len_1_2.txt" << M << twelve << defaults << QString();
    QTest::newRow("matrix example")
        << "example_matrix.txt" << M << QList<int>{0, 5, 0, 0, 0, 2, 7, 0, 0}
        << Names{"A", "B", "C"} << QString();
    QTest::newRow("list example") << "example_list.txt" << L
                                  << QList<int>{0, 5, 0, 0, 0, 2, 7, 0, 0} << Names{"A", "B", "C"}
                                  << QString();
    QTest::newRow("tolerant list, blanks and 8-bit names")
        << "tolerant_list.txt" << L << QList<int>{4, 9, 0, 1}
        << Names{"Nord Ost", "\xe4\xf6\xfc\xdf\x80"} << QString();
    QTest::newRow("LF only is one line") << "lf_only.txt" << M << QList<int>{} << Names{}
                                         << QStringLiteral("'' ist kein gültiger Integerwert");
    QTest::newRow("bad last body line") << "bad_last_line.txt" << M << QList<int>{} << Names{}
                                        << QStringLiteral("'x' ist kein gültiger Integerwert");
    QTest::newRow("more values than nodes") << "too_many_values.txt" << M << QList<int>{} << Names{}
                                            << QStringLiteral("Zeile 4 enthält mehr als 2 Werte");
    // Found by the import fuzzer: a node count line of ÿ bytes, whose whole text
    // made an error box of hundreds of characters.
    const QString countText = QString(57, u'ÿ') + u'8' + QString(6, u'ÿ');
    QTest::newRow("long node count line")
        << "long_count_line.txt" << L << QList<int>{} << Names{}
        << QStringLiteral("'%1…' ist kein gültiger Integerwert").arg(countText);
    QTest::newRow("column outside the nodes")
        << "index_outside.txt" << L << QList<int>{} << Names{}
        << QStringLiteral("Knotenindex 3 in Zeile 5 liegt außerhalb von 0 bis 2");
}

void TestExchangeFiles::importsFixtures() {
    QFETCH(QString, fixture);
    QFETCH(BodyFormat, format);
    QFETCH(QList<int>, weights);
    QFETCH(Names, names);
    QFETCH(QString, error);
    QVERIFY(copyFixture(fixture));
    ImportedFile result;
    // errorOf gives an empty text when nothing is thrown, so one comparison covers good and bad
    // files.
    QCOMPARE(errorOf([&] { result = DateiLesen("Data/" + fixture); }), error);
    if (!error.isEmpty()) return;
    QVERIFY(result.lengthCompatible);
    QCOMPARE(result.format, format);
    QCOMPARE(result.n, int(names.size()));
    QCOMPARE(result.weights.size(), result.n);
    QCOMPARE(cellsOf(result.weights), weights);
    QCOMPARE(namesOf(result.names), names);
}

void TestExchangeFiles::incompatibleLength_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<int>("n");
    QTest::newRow("LEN:0;") << "len_0.txt" << 0;
    QTest::newRow("LEN:10000;") << "len_10000.txt" << 10000;
}

void TestExchangeFiles::incompatibleLength() {
    QFETCH(QString, fixture);
    QFETCH(int, n);
    QVERIFY(copyFixture(fixture));
    const ImportedFile result = DateiLesen("Data/" + fixture);
    // A count outside the range is no exception: the call returns, reports the count it read and
    // leaves the weights empty. The caller has to look at lengthCompatible before using the
    // result.
    QVERIFY(!result.lengthCompatible);
    QCOMPARE(result.n, n);
    QVERIFY(result.weights.empty());
}

void TestExchangeFiles::importIsAllOrNothing() {
    MatrixInitialisieren(4);
    MatrixNullen();
    Matrix[1][2] = 42;
    Knotennamen[3] = "Vier";
    NamenAnzeigen();
    FillNamesList();
    MatrixAnzeigen();
    // A redraw from the matrix would write the number without the leading blank (compare the "5"
    // below), so a failed import that touched the grid would be noticed. Cells for weights begin
    // at column 2 and row 2: this one is column node 2, row node 3.
    matrixCells.setText(4, 5, QStringLiteral(" 17"));
    const WeightMatrix weightsBefore = copyOf(Matrix);
    const std::vector<std::string> namesBefore = Knotennamen;
    const QStringList cellsBefore = CellTexts(matrixCells);
    const QStringList namesListBefore = CellTexts(namesCells);

    QVERIFY(copyFixture("bad_last_line.txt"));
    QCOMPARE(errorOf([] { DateiLesen("Data/bad_last_line.txt"); }),
             "'x' ist kein gültiger Integerwert");

    QVERIFY(Matrix == weightsBefore);
    QCOMPARE(Knotennamen, namesBefore);
    QCOMPARE(matrixCells.colCount(), 6);
    QCOMPARE(CellTexts(matrixCells), cellsBefore);
    QCOMPARE(CellTexts(namesCells), namesListBefore);

    // A good file then takes effect as a whole.
    QVERIFY(copyFixture("example_list.txt"));
    ImportedFile result = DateiLesen("Data/example_list.txt");
    // DateiLesen hands its data back in result; this step takes over weights and names together,
    // by move, so result is spent afterwards.
    InstallDocument(std::move(result.weights), std::move(result.names));
    // The first index is the column: this is row 0, column 1 of the file. In the matrix grid it
    // stands at column 3, row 2, because two columns and two rows come before the weights. The
    // names grid has one leading row, which puts "C", the name of node 2, in row 3.
    QCOMPARE(Matrix[1][0], 5);
    QCOMPARE(matrixCells.text(3, 2), "5");
    QCOMPARE(matrixCells.text(2, 4), "7");
    QCOMPARE(matrixCells.text(0, 4), "C");
    QCOMPARE(namesCells.text(1, 3), "C");
}

void TestExchangeFiles::roundTrip_data() {
    addBothFormats();
}

void TestExchangeFiles::roundTrip() {
    QFETCH(BodyFormat, format);
    std::mt19937 random(format == BodyFormat::FullMatrix ? 3 : 4);
    for (int round = 0; round < 40; ++round) {
        const int n = round == 0 ? 300 : 1 + int(random() % 30);
        const WeightMatrix weights = RandomWeights(random, n);
        const std::vector<std::string> names = RandomNames(random, n);
        WriteExchangeFile(ExchangePath("r"), format, weights, names);
        const ImportedFile result = DateiLesen(ExchangePath("r"));
        QVERIFY(result.lengthCompatible);
        QCOMPARE(result.format, format);
        QCOMPARE(result.n, n);
        QVERIFY(result.weights == weights);
        QCOMPARE(namesOf(result.names), namesOf(names));
    }
}

void TestExchangeFiles::namesThatWouldBreakTheFile_data() {
    addBothFormats();
}

void TestExchangeFiles::namesThatWouldBreakTheFile() {
    QFETCH(BodyFormat, format);
    // It takes 218 nodes to reach both awkward names. Default names count on from "A" in single
    // bytes: index 204 gives 65 + 204 = 269, which wraps to 13, the carriage return, and index 217
    // wraps to 26, Ctrl-Z.
    const int n = 300;
    MatrixInitialisieren(n);
    MatrixNullen();
    // The default names of nodes 205 and 218; 192 (NUL) and 202 (LF) are ordinary
    // bytes of a line.
    QCOMPARE(Knotennamen[204], "\r");
    QCOMPARE(Knotennamen[217], "\x1a");
    WriteExchangeFile(ExchangePath("d"), format);

    const QByteArray bytes = ReadBytes("Data/d.txt");
    QVERIFY(!bytes.contains('\x1a'));
    QCOMPARE(bytes.count('\r'), bytes.count("\r\n"));
    // Two header lines, 300 rows and 300 names make 602 line ends; a stray one would shift the
    // names.
    QCOMPARE(bytes.count("\r\n"), 2 + n + n);

    const ImportedFile result = DateiLesen(ExchangePath("d"));
    QCOMPARE(result.n, n);
    Names expected = namesOf(DefaultNames(n));
    expected[204] = "?";
    expected[217] = "?";
    QCOMPARE(namesOf(result.names), expected);
    // Only the file has the stand-in; the document keeps its names.
    QCOMPARE(Knotennamen[204], "\r");

    // Inside a name the same, and the bytes around stay.
    WriteExchangeFile(ExchangePath("e"), format, WeightMatrix::zeroed(3),
                      {"M\xfcnster\rNord", "\x1a\x1a", "\r\nOst\n"});
    QCOMPARE(namesOf(DateiLesen(ExchangePath("e")).names),
             (Names{"M\xfcnster?Nord", "??", "?\nOst\n"}));
}

void TestExchangeFiles::missingFolder_data() {
    QTest::addColumn<bool>("plainFileInstead");
    QTest::newRow("no Data folder") << false;
    QTest::newRow("Data is a plain file") << true;
}

void TestExchangeFiles::missingFolder() {
    QFETCH(bool, plainFileInstead);
    QVERIFY(QDir(".").rmdir("Data"));
    // Opening a path below a plain file fails with ENOTDIR, below a missing folder with ENOENT,
    // and both must give the same message.
    if (plainFileInstead) QVERIFY(QFile("Data").open(QIODevice::WriteOnly));
    QCOMPARE(errorOf([] { DateiLesen(ExchangePath("g1")); }), "Ungültiger Dateiname");
    QCOMPARE(errorOf([] { WriteExchangeFile(ExchangePath("g1"), BodyFormat::FullMatrix); }),
             "Ungültiger Dateiname");
    QCOMPARE(QDir(".").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             plainFileInstead ? QStringList{"Data"} : QStringList{});
}

void TestExchangeFiles::missingFile() {
    QCOMPARE(errorOf([] { DateiLesen(ExchangePath("nope")); }), "Datei nicht gefunden");
    QCOMPARE(errorOf([] { DateiLesen(ExchangePath("")); }), "Datei nicht gefunden");
    const std::optional<EInOutError> error =
        Thrown<EInOutError>([] { DateiLesen(ExchangePath("nope")); });
    QVERIFY(error);
    // The system gives ENOENT for a missing folder too, so the message has to tell the two cases
    // apart beyond the code.
    QCOMPARE(error->errorCode(), ENOENT);
}

void TestExchangeFiles::directoryInTheWay() {
    QVERIFY(QDir("Data").mkdir("d.txt"));
    QCOMPARE(errorOf([] { DateiLesen(ExchangePath("d")); }), "Keine reguläre Datei (ein Ordner)");
    QCOMPARE(errorOf([] { WriteExchangeFile(ExchangePath("d"), BodyFormat::SparseList); }),
             "Dateizugriff verweigert");
    QVERIFY(QFileInfo("Data/d.txt").isDir());
    QCOMPARE(dataEntries(), QStringList{"d.txt"});
}

void TestExchangeFiles::readOnlyFileIsRefused() {
    QVERIFY(WriteBytes("Data/ro.txt", "old\r\n"));
    QCOMPARE(::chmod("Data/ro.txt", 0444), 0);

    // The folder is open to all, so putting a new file in place of the old one would succeed. That
    // leaves the file's own missing write bit as the reason for the refusal.
    QCOMPARE(::chmod("Data", 0777), 0);
    const std::optional<QString> error = exportAsOrdinaryUser("ro");
    if (!error) QSKIP("cannot take an ordinary user's file access");
    QCOMPARE(*error, "Dateizugriff verweigert");
    QCOMPARE(ReadBytes("Data/ro.txt"), "old\r\n");
    QCOMPARE(dataEntries(), QStringList{"ro.txt"});
}

void TestExchangeFiles::tooManyOpenFiles() {
    QVERIFY(copyFixture("example_matrix.txt"));
    // The texts are collected first and compared after the limit is lifted, as listing a folder
    // and reading files need descriptors themselves.
    QString readError, writeNewError, writeOldError;
    {
        NoFreeDescriptor limit;
        readError = errorOf([] { DateiLesen("Data/example_matrix.txt"); });
        writeNewError =
            errorOf([] { WriteExchangeFile(ExchangePath("new"), BodyFormat::FullMatrix); });
        writeOldError =
            errorOf([] { WriteExchangeFile("Data/example_matrix.txt", BodyFormat::FullMatrix); });
    }
    QCOMPARE(readError, "Zu viele geöffnete Dateien");
    QCOMPARE(writeNewError, "Zu viele geöffnete Dateien");
    QCOMPARE(writeOldError, "Zu viele geöffnete Dateien");
    QCOMPARE(dataEntries(), QStringList{"example_matrix.txt"});
    QCOMPARE(ReadBytes("Data/example_matrix.txt"),
             ReadBytes(QStringLiteral(KANTREL_TEST_DATA "/example_matrix.txt")));
}

void TestExchangeFiles::failingExportKeepsTheOldFile_data() {
    using Call = FaultyFileSystem::Call;
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("bytesBeforeFailure");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QString>("error");
    // Writes fail at the first byte, inside and at the edges of the 1 MB buffer,
    // and at the file's last byte (the file has 5 385 575 bytes).
    const QList<int> writeOffsets{0, 1, 4095, 1 << 20, (1 << 20) + 1, 3'000'000, 5'385'574};
    const struct {
        const char* name;
        Call call;
    } calls[] = {{"open", Call::Open},
                 {"write", Call::Write},
                 {"flush to disk", Call::Fsync},
                 {"close", Call::Close},
                 {"put in place", Call::Rename}};
    const struct {
        int code;
        const char* text;
    } errors[] = {{ENOSPC, "Zu wenig Speicherplatz"},
                  {EIO, "E/A-Fehler 5"},
                  {EDQUOT, "Zu wenig Speicherplatz"},
                  {EXDEV, "E/A-Fehler 18"}};
    // Writes get seven offsets, the other four calls one each: 11 cases times 4 errors times 2
    // states of the target make 88 rows.
    for (const auto& c : calls)
        for (const auto& e : errors)
            for (const int bytes : c.call == Call::Write ? writeOffsets : QList<int>{0})
                for (const bool exists : {true, false})
                    QTest::addRow("%s, %s after %d bytes, %s", c.name, strerror(e.code), bytes,
                                  exists ? "existing file" : "new file")
                        << c.call << e.code << bytes << exists << e.text;
    for (const bool exists : {true, false})
        QTest::addRow("file type, %s", exists ? "existing file" : "new file")
            << Call::Lstat << EIO << 0 << exists << "E/A-Fehler 5";
    // Owner and mode are kept from an old file, so these two calls are tried with an existing
    // target alone.
    QTest::newRow("keep the owner") << Call::Fchown << EIO << 0 << true << "E/A-Fehler 5";
    QTest::newRow("keep the mode")
        << Call::Fchmod << ENOSPC << 0 << true << "Zu wenig Speicherplatz";
    QTest::newRow("open, access denied")
        << Call::Open << EACCES << 0 << true << "Dateizugriff verweigert";
    QTest::newRow("open, too many files")
        << Call::Open << EMFILE << 0 << false << "Zu viele geöffnete Dateien";
}

void TestExchangeFiles::failingExportKeepsTheOldFile() {
    QFETCH(FaultyFileSystem::Call, call);
    QFETCH(int, errorCode);
    QFETCH(int, bytesBeforeFailure);
    QFETCH(bool, targetExists);
    QFETCH(QString, error);
    if (targetExists) QVERIFY(copyFixture("example_matrix.txt"));
    const QByteArray old = ReadBytes("Data/example_matrix.txt");
    // Some 4 MB of matrix body, more than one write.
    std::mt19937 random(5);
    MatrixInitialisieren(700);
    for (std::size_t i = 0; i < Matrix.cellCount(); ++i) Matrix.data()[i] = int32_t(random());

    FaultyFileSystem faulty(call, errorCode, std::size_t(bytesBeforeFailure));
    QString shown;
    int code = 0;
    {
        // Put back at the end of the block, so the reads and listings below do not run into the
        // fault.
        FileSystemInPlace inPlace(faulty);
        try {
            WriteExchangeFile("Data/example_matrix.txt", BodyFormat::FullMatrix);
        } catch (const EInOutError& e) {
            shown = QString::fromStdString(e.what());
            code = e.errorCode();
        }
    }
    QCOMPARE(shown, error);
    QCOMPARE(code, errorCode);
    QVERIFY(ReadBytes("Data/example_matrix.txt") == old);
    // No temporary file may stay behind, and a failed export to a new name may not leave that name
    // either.
    QCOMPARE(dataEntries(), targetExists ? QStringList{"example_matrix.txt"} : QStringList{});

    // Without the fault the file has one byte more than the last offset.
    if (bytesBeforeFailure == 5'385'574) {
        // Guards the number in the data rows: if the export ever changes length, offset 5 385 574
        // would no longer be the last byte.
        WriteExchangeFile("Data/example_matrix.txt", BodyFormat::FullMatrix);
        QCOMPARE(QFileInfo("Data/example_matrix.txt").size(), 5'385'575);
    }
}

void TestExchangeFiles::failingRead() {
    QVERIFY(copyFixture("example_matrix.txt"));
    // The fixture has 51 bytes, so the fault comes at the very first byte and about halfway. A
    // part already read must not pass for a whole file.
    for (const std::size_t bytesBeforeFailure : {0, 25}) {
        FaultyFileSystem faulty(FaultyFileSystem::Call::Read, EIO, bytesBeforeFailure);
        FileSystemInPlace inPlace(faulty);
        QCOMPARE(errorOf([] { DateiLesen("Data/example_matrix.txt"); }), "E/A-Fehler 5");
    }
}

void TestExchangeFiles::writesThroughSymbolicLinks_data() {
    // Links as "path -> text"; a text beginning with @/ is absolute, below the
    // working directory.
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("targetExists");
    QTest::addColumn<QString>("error");
    QTest::newRow("relative link")
        << QStringList{"Data/x.txt -> ../files/x.txt"} << "files/x.txt" << true << QString();
    QTest::newRow("absolute link")
        << QStringList{"Data/x.txt -> @/files/x.txt"} << "files/x.txt" << true << QString();
    QTest::newRow("chain, each text relative to its own link's folder")
        << QStringList{"Data/x.txt -> ../links/a.txt", "links/a.txt -> b.txt",
                       "links/b.txt -> @/files/x.txt"}
        << "files/x.txt" << true << QString();
    QTest::newRow("link to a link beside it")
        << QStringList{"Data/x.txt -> y.txt", "Data/y.txt -> ../files/y.txt"} << "files/y.txt"
        << true << QString();
    QTest::newRow("dangling link: the file it names is made")
        << QStringList{"Data/x.txt -> ../links/a.txt", "links/a.txt -> ../files/new.txt"}
        << "files/new.txt" << false << QString();
    QTest::newRow("dangling link into a missing folder")
        << QStringList{"Data/x.txt -> ../nowhere/x.txt"} << QString() << false
        << "Ungültiger Dateiname";
}

void TestExchangeFiles::writesThroughSymbolicLinks() {
    QFETCH(QStringList, links);
    QFETCH(QString, target);
    QFETCH(bool, targetExists);
    QFETCH(QString, error);
    QVERIFY(QDir().mkdir("files"));
    QVERIFY(QDir().mkdir("links"));
    QStringList linkPaths, linkTexts;
    for (const QString& link : links) {
        const QStringList parts = link.split(" -> ");
        linkPaths << parts[0];
        // mid(1) drops the @ but keeps the slash: "@/files/x.txt" becomes the working directory
        // followed by "/files/x.txt". Such a text must be made here, as the directory is new for
        // every row.
        linkTexts << (parts[1].startsWith('@') ? QDir::currentPath() + parts[1].mid(1) : parts[1]);
        QCOMPARE(::symlink(QFile::encodeName(linkTexts.back()).constData(),
                           QFile::encodeName(linkPaths.back()).constData()),
                 0);
    }
    // The links themselves count as files in the listing, so a temporary file left in one of the
    // folders would be one entry too many.
    QStringList expectedFiles = linkPaths;
    if (targetExists) {
        QVERIFY(WriteBytes(target, "old\r\n"));
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    }
    if (!target.isEmpty()) expectedFiles << target;
    expectedFiles.sort();

    QCOMPARE(errorOf([] { WriteExchangeFile(ExchangePath("x"), BodyFormat::FullMatrix); }), error);

    // The links stay links, with their texts as they were.
    for (qsizetype i = 0; i < linkPaths.size(); ++i) QCOMPARE(linkText(linkPaths[i]), linkTexts[i]);
    QCOMPARE(allFiles(), expectedFiles);
    if (target.isEmpty()) return;
    QCOMPARE(ReadBytes(target), startMatrix());
    QCOMPARE(ReadBytes("Data/x.txt"), startMatrix());
    if (targetExists) QCOMPARE(statOf(target).st_mode & 07777, mode_t(0640));
}

void TestExchangeFiles::hardLinkedFileIsWrittenInPlace() {
    // Longer than the new content, whose end must not keep the old one's.
    QVERIFY(WriteBytes("Data/h.txt", QByteArray(10000, 'x')));
    QVERIFY(QDir().mkdir("other"));
    QCOMPARE(::link("Data/h.txt", "other/h.txt"), 0);
    // Putting a new file in place would give Data/h.txt another inode and leave other/h.txt with
    // the old content. The same inode and two links afterwards show that the old file was written
    // to.
    const ino_t inode = statOf("Data/h.txt").st_ino;

    WriteExchangeFile(ExchangePath("h"), BodyFormat::FullMatrix);

    QCOMPARE(ReadBytes("Data/h.txt"), startMatrix());
    QCOMPARE(ReadBytes("other/h.txt"), startMatrix());
    QCOMPARE(statOf("Data/h.txt").st_ino, inode);
    QCOMPARE(statOf("Data/h.txt").st_nlink, nlink_t(2));
    QCOMPARE(allFiles(), (QStringList{"Data/h.txt", "other/h.txt"}));
}

void TestExchangeFiles::ownerGroupAndModeAreKept_data() {
    QTest::addColumn<uid_t>("owner");
    QTest::addColumn<gid_t>("group");
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("asOrdinaryUser");
    QTest::addColumn<uid_t>("ownerAfter");
    QTest::addColumn<gid_t>("groupAfter");
    QTest::addColumn<int>("modeAfter");
    QTest::newRow("another user's file")
        << uid_t(65534) << gid_t(65534) << 0640 << false << uid_t(65534) << gid_t(65534) << 0640;
    // The writer cannot give the new file away: it stays the writer's, and a
    // set-user-ID or set-group-ID bit would now stand for the writer.
    QTest::newRow("owner that cannot be kept takes the set-id bits along")
        << uid_t(1234) << gid_t(1234) << 06666 << true << uid_t(OrdinaryUser::kNobody)
        << gid_t(getegid()) << 0666;
}

void TestExchangeFiles::ownerGroupAndModeAreKept() {
    QFETCH(uid_t, owner);
    QFETCH(gid_t, group);
    QFETCH(int, mode);
    QFETCH(bool, asOrdinaryUser);
    QFETCH(uid_t, ownerAfter);
    QFETCH(gid_t, groupAfter);
    QFETCH(int, modeAfter);
    if (geteuid() != 0) QSKIP("only root can give a file to another user");
    QVERIFY(WriteBytes("Data/o.txt", "old\r\n"));
    // chown comes before chmod, because it can clear the set-user-ID and set-group-ID bits that
    // the second row needs.
    QCOMPARE(::chown("Data/o.txt", owner, group), 0);
    QCOMPARE(::chmod("Data/o.txt", mode_t(mode)), 0);
    QCOMPARE(::chmod(".", 0755), 0);
    // Lets the ordinary user make a file in Data, so the export can replace the old file instead
    // of writing into it.
    QCOMPARE(::chmod("Data", 0777), 0);

    QString error;
    {
        // Optional, so that the row run as root does without the change; the block ends before the
        // checks, which are made as root again.
        std::optional<OrdinaryUser> user;
        if (asOrdinaryUser) user.emplace();
        if (user && !user->active()) QSKIP("cannot take an ordinary user's file access");
        error = errorOf([] { WriteExchangeFile(ExchangePath("o"), BodyFormat::FullMatrix); });
    }

    QCOMPARE(error, QString());
    QCOMPARE(ReadBytes("Data/o.txt"), startMatrix());
    const struct stat info = statOf("Data/o.txt");
    QCOMPARE(info.st_uid, ownerAfter);
    QCOMPARE(info.st_gid, groupAfter);
    QCOMPARE(info.st_mode & 07777, mode_t(modeAfter));
    QCOMPARE(dataEntries(), QStringList{"o.txt"});
}

void TestExchangeFiles::readOnlyFolderIsWrittenInPlace() {
    QVERIFY(WriteBytes("Data/ro.txt", QByteArray(10000, 'x')));
    QCOMPARE(::chmod("Data/ro.txt", 0666), 0);
    const ino_t inode = statOf("Data/ro.txt").st_ino;
    // Without write permission on the folder an ordinary user cannot make or rename files there,
    // but mode 0666 still allows writing to the old one. The export has no other way, and the
    // inode must stay the same.
    QCOMPARE(::chmod("Data", 0555), 0);
    const std::optional<QString> error = exportAsOrdinaryUser("ro");
    if (!error) QSKIP("cannot take an ordinary user's file access");
    // Opened again so that the directory can be removed after a run without root.
    QCOMPARE(::chmod("Data", 0755), 0);

    QCOMPARE(*error, QString());
    QCOMPARE(ReadBytes("Data/ro.txt"), startMatrix());
    QCOMPARE(statOf("Data/ro.txt").st_ino, inode);
    QCOMPARE(dataEntries(), QStringList{"ro.txt"});
}

void TestExchangeFiles::failingInPlaceWriteRestoresTheOldFile_data() {
    using Call = FaultyFileSystem::Call;
    QTest::addColumn<bool>("readOnlyFolder");
    QTest::addColumn<Call>("call");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<int>("bytesBeforeFailure");
    QTest::addColumn<QString>("error");
    // The old file has 51 bytes, the new one 5 385 575: failures before, at and
    // after the old file's end, at the edges of the 1 MB buffer, at the last byte.
    const struct {
        const char* name;
        Call call;
        int code;
        // Bytes let through to the file before the fault strikes; 51 is exactly the old length.
        int bytes;
        const char* text;
    } faults[] = {
        {"write", Call::Write, ENOSPC, 0, "Zu wenig Speicherplatz"},
        {"write", Call::Write, ENOSPC, 1, "Zu wenig Speicherplatz"},
        {"write", Call::Write, ENOSPC, 51, "Zu wenig Speicherplatz"},
        {"write", Call::Write, ENOSPC, 1 << 20, "Zu wenig Speicherplatz"},
        {"write", Call::Write, EIO, (1 << 20) + 1, "E/A-Fehler 5"},
        {"write", Call::Write, EDQUOT, 3'000'000, "Zu wenig Speicherplatz"},
        {"write", Call::Write, EIO, 5'385'574, "E/A-Fehler 5"},
        {"seek to the start", Call::Lseek, EIO, 0, "E/A-Fehler 5"},
        {"cut to the new length", Call::Ftruncate, EIO, 0, "E/A-Fehler 5"},
        {"flush to disk", Call::Fsync, EIO, 0, "E/A-Fehler 5"},
        {"close", Call::Close, ENOSPC, 0, "Zu wenig Speicherplatz"},
    };
    // Two reasons to write in place, a second hard link and a closed folder, with the same eleven
    // faults each: 22 rows. Seek and cut stand where failingExportKeepsTheOldFile has the rename,
    // as no new file is put in place.
    for (const bool readOnlyFolder : {false, true})
        for (const auto& f : faults)
            QTest::addRow("%s, %s, %s after %d bytes",
                          readOnlyFolder ? "read-only folder" : "hard link", f.name,
                          strerror(f.code), f.bytes)
                << readOnlyFolder << f.call << f.code << f.bytes << f.text;
}

void TestExchangeFiles::failingInPlaceWriteRestoresTheOldFile() {
    QFETCH(bool, readOnlyFolder);
    QFETCH(FaultyFileSystem::Call, call);
    QFETCH(int, errorCode);
    QFETCH(int, bytesBeforeFailure);
    QFETCH(QString, error);
    QVERIFY(copyFixture("example_matrix.txt"));
    const QString target = "Data/example_matrix.txt";
    const QByteArray old = ReadBytes(target);
    QStringList files{target};
    if (readOnlyFolder) {
        QCOMPARE(::chmod(QFile::encodeName(target).constData(), 0666), 0);
        QCOMPARE(::chmod(".", 0755), 0);
        QCOMPARE(::chmod("Data", 0555), 0);
    } else {
        QVERIFY(QDir().mkdir("other"));
        QCOMPARE(::link("Data/example_matrix.txt", "other/m.txt"), 0);
        files << "other/m.txt";
    }
    // Taken before the export: it tells the faulty file system which file to hit and later shows
    // that the inode has stayed.
    const struct stat before = statOf(target);
    makeLargeDocument();

    // The fault hits the target only, once: the writing back of its old content
    // gets through.
    FaultyFileSystem faulty(call, errorCode, std::size_t(bytesBeforeFailure));
    faulty.limitTo(before, 1);
    QString shown;
    int code = 0;
    {
        // Made before inPlace and so undone after it: the file system goes back first, then the
        // user.
        std::optional<OrdinaryUser> user;
        if (readOnlyFolder) user.emplace();
        if (user && !user->active()) QSKIP("cannot take an ordinary user's file access");
        FileSystemInPlace inPlace(faulty);
        try {
            WriteExchangeFile("Data/example_matrix.txt", BodyFormat::FullMatrix);
        } catch (const EInOutError& e) {
            shown = QString::fromStdString(e.what());
            code = e.errorCode();
        }
    }
    // Before the checks, since a failing one returns at once and would leave the folder closed.
    QCOMPARE(::chmod("Data", 0755), 0);

    QCOMPARE(shown, error);
    QCOMPARE(code, errorCode);
    for (const QString& file : files) {
        QVERIFY(ReadBytes(file) == old);
        QCOMPARE(statOf(file).st_ino, before.st_ino);
    }
    files.sort();
    QCOMPARE(allFiles(), files);
}

void TestExchangeFiles::failedRestoreLeavesTheOldContentBeside() {
    QVERIFY(copyFixture("example_matrix.txt"));
    const QByteArray old = ReadBytes("Data/example_matrix.txt");
    // The second name makes the export write in place, and it lies in Data as well, so it has to
    // be taken out of the listing below.
    QCOMPARE(::link("Data/example_matrix.txt", "Data/m.txt"), 0);
    makeLargeDocument();
    // Every write to the target fails once the first megabyte is in, the writing
    // back of the old content too.
    FaultyFileSystem faulty(FaultyFileSystem::Call::Write, EIO, 1 << 20);
    // A count of -1 leaves the fault on for good, where the test before passes 1.
    faulty.limitTo(statOf("Data/m.txt"), -1);
    QString error;
    {
        FileSystemInPlace inPlace(faulty);
        error =
            errorOf([] { WriteExchangeFile("Data/example_matrix.txt", BodyFormat::FullMatrix); });
    }
    QCOMPARE(error, "E/A-Fehler 5");
    QStringList copies = dataEntries();
    copies.removeOne("example_matrix.txt");
    copies.removeOne("m.txt");
    // Exactly one more file may remain, whatever its name: the old content, which could not be
    // written back to the target.
    QCOMPARE(copies.size(), 1);
    QVERIFY(ReadBytes("Data/" + copies[0]) == old);
}

QTEST_GUILESS_MAIN(TestExchangeFiles)
#include "tst_exchangefiles.moc"
