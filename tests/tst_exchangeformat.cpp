/*
 * Feeds literal bytes to the readers of the exchange format and compares what its writer produces
 * byte for byte. Table-driven tests pair one input line with the expected cells or value and the
 * expected error text, so wording and partial results are both pinned. Tag and length readers take
 * their line from a LineReader over a small file, while the matrix and list line readers get the
 * text directly through a shared helper. The writer tests build a small weight matrix, write it in
 * one or both body formats and read the raw bytes back.
 */
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <climits>

#include "FileBytes.h"
#include "Thrown.h"
#include "document/Errors.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ExchangeHeader.h"
#include "exchange/FormatError.h"
#include "exchange/ListBody.h"
#include "exchange/MatrixBody.h"
#include "textfiles/LineReader.h"

// Header, matrix body, list body and names of the exchange files, line by line.
class TestExchangeFormat : public QObject {
    Q_OBJECT
private slots:
    void init();

    // Qt Test runs each function ending in _data first, then calls the test of the same name once
    // per table row.
    void istMatrixDatei_data();
    void istMatrixDatei();
    void laengeLesen_data();
    void laengeLesen();
    void matrixLine_data();
    void matrixLine();
    void listLine_data();
    void listLine();

    void oneNodeDocument();
    void bothFormatsOfTheThreeNodeExample_data();
    void bothFormatsOfTheThreeNodeExample();
    void listOfAnAllZeroMatrix();
    void extremeWeights();

private:
    // One directory serves the whole test object and is removed with it, so file names such as
    // f.txt are reused from test to test.
    QTemporaryDir dir;
};

namespace {

using Row = QList<int>;

// The quoted text is the piece left after splitting, with its blanks kept: "LEN:5 ;" is expected
// to report '5 '.
QString convertError(const QString& text) {
    return QStringLiteral("'%1' ist kein gültiger Integerwert").arg(text);
}

// Runs a line reader over line into a zero row of n cells; returns the error text
// of a KantrelError, empty when none.
template <typename ReadLine>
QString readRow(ReadLine readLine, const QByteArray& line, int lineNumber, Row& row) {
    // Starting from zero makes a cell the line never set show up as 0 in the expected row.
    std::vector<int32_t> cells(std::size_t(row.size()), 0);
    const QString error = errorOf([&] {
        readLine(std::string_view(line.constData(), std::size_t(line.size())), lineNumber,
                 cells.data(), int(cells.size()));
    });
    // Copied back even after an error, so tests also see the cells stored before the failing
    // field.
    row = Row(cells.begin(), cells.end());
    return error;
}

// Needs at least n * n values in rowMajor; the cell in row r, column c is at r * n + c, so for n =
// 3 index 5 is row 1, column 2.
WeightMatrix matrixOf(int n, const Row& rowMajor) {
    WeightMatrix weights = WeightMatrix::zeroed(n);
    for (int i = 0; i < n * n; ++i) weights.data()[i] = rowMajor[i];
    return weights;
}

}  // namespace

// Qt Test calls this before every test function and data row. The relative file names in the tests
// depend on the current directory set here.
void TestExchangeFormat::init() {
    QVERIFY(dir.isValid());
    QVERIFY(QDir::setCurrent(dir.path()));
}

void TestExchangeFormat::istMatrixDatei_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("matrix");
    QTest::newRow("matrix tag") << QByteArray("ID:MATX;") << true;
    QTest::newRow("list tag") << QByteArray("ID:LIST;") << false;
    QTest::newRow("only the fourth character counts") << QByteArray("xyzMgarbage") << true;
    QTest::newRow("four characters") << QByteArray("ID:M") << true;
    QTest::newRow("lower case m") << QByteArray("ID:mATX;") << false;
    QTest::newRow("M elsewhere") << QByteArray("MMMX") << false;
    QTest::newRow("three characters") << QByteArray("IDM") << false;
    QTest::newRow("empty") << QByteArray("") << false;
}

void TestExchangeFormat::istMatrixDatei() {
    QFETCH(QByteArray, line);
    QFETCH(bool, matrix);
    QVERIFY(WriteBytes("f.txt", line + "\r\nLEN:1;\r\n"));
    LineReader file("f.txt");
    QCOMPARE(IstMatrixDatei(file), matrix);
    // The tag check must use up exactly one line, even an empty or too short one, so the length
    // line comes next.
    QCOMPARE(file.readLine(), "LEN:1;");
}

void TestExchangeFormat::laengeLesen_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("error");
    QTest::newRow("written form") << QByteArray("LEN:3;") << 3 << QString();
    QTest::newRow("no semicolon") << QByteArray("LEN:12") << 12 << QString();
    // The first four characters go, then all semicolons, so "1;2;" joins to "12" and reads as
    // twelve.
    QTest::newRow("every semicolon dropped") << QByteArray("LEN:1;2;") << 12 << QString();
    QTest::newRow("first four unexamined") << QByteArray("abcd;7") << 7 << QString();
    QTest::newRow("leading blank") << QByteArray("LEN: 5;") << 5 << QString();
    QTest::newRow("hexadecimal") << QByteArray("LEN:$1F;") << 31 << QString();
    QTest::newRow("zero") << QByteArray("LEN:0;") << 0 << QString();
    QTest::newRow("negative") << QByteArray("LEN:-4;") << -4 << QString();
    QTest::newRow("four characters") << QByteArray("LEN:") << 0 << convertError("");
    QTest::newRow("shorter") << QByteArray("LE") << 0 << convertError("");
    QTest::newRow("only semicolons") << QByteArray("LEN:;;") << 0 << convertError("");
    QTest::newRow("trailing blank") << QByteArray("LEN:5 ;") << 0 << convertError("5 ");
    // Bytes above 7F are decoded as in Windows-1252: E4 becomes ä and 80 becomes €.
    QTest::newRow("8-bit text") << QByteArray("LEN:\xe4\x80;") << 0 << convertError("ä€");
    // Blanks and semicolons in any number before the digits.
    QTest::newRow("many leading blanks")
        << "LEN:" + QByteArray(" ;").repeated(5000) + "42;" << 42 << QString();
    // A long faulty text is cut in the message: 64 characters, here all blanks, then an ellipsis.
    QTest::newRow("many leading blanks, then no number")
        << "LEN:" + QByteArray(" ").repeated(5000) + "4x;" << 0
        << QStringLiteral("'%1…' ist kein gültiger Integerwert").arg(QString(64, u' '));
}

void TestExchangeFormat::laengeLesen() {
    QFETCH(QByteArray, line);
    QFETCH(int, count);
    QFETCH(QString, error);
    QVERIFY(WriteBytes("f.txt", "ID:MATX;\r\n" + line + "\r\n"));
    LineReader file("f.txt");
    // Skips the tag line, since the length is taken from whichever line the reader returns next.
    file.readLine();
    // Stays 0 when the call throws, which is why the error rows expect a count of 0.
    int32_t read = 0;
    QCOMPARE(errorOf<EConvertError>([&] { read = LaengeLesen(file); }), error);
    QCOMPARE(read, count);
}

void TestExchangeFormat::matrixLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("error");
    QTest::newRow("written form") << QByteArray("0;5;0;") << Row{0, 5, 0} << QString();
    // A value counts only once its semicolon is reached, so the trailing 3 is dropped and the
    // third cell stays 0.
    QTest::newRow("no final semicolon") << QByteArray("1;2;3") << Row{1, 2, 0} << QString();
    // The 4 is stored, the empty field then fails, and the 5 is never reached.
    QTest::newRow("empty field") << QByteArray("4;;5;") << Row{4, 0, 0} << convertError("");
    QTest::newRow("empty line") << QByteArray("") << Row{0, 0} << QString();
    QTest::newRow("no semicolon") << QByteArray("12") << Row{0, 0} << QString();
    QTest::newRow("integer text rules")
        << QByteArray(" 7;$FF;0x10;X10;+5;007;-0;") << Row{7, 255, 16, 16, 5, 7, 0} << QString();
    QTest::newRow("32-bit limits") << QByteArray("-2147483648;2147483647;1234567890;")
                                   << Row{INT_MIN, INT_MAX, 1234567890} << QString();
    // Eight hexadecimal digits fill all 32 bits, giving -1, whereas decimal 2147483648, one above
    // the maximum, is rejected in the next row.
    QTest::newRow("hexadecimal pattern") << QByteArray("$FFFFFFFF;") << Row{-1} << QString();
    QTest::newRow("out of range") << QByteArray("1;2147483648;") << Row{1, 0}
                                  << convertError("2147483648");
    QTest::newRow("blank after digits") << QByteArray("7 ;") << Row{0} << convertError("7 ");
    QTest::newRow("sign alone") << QByteArray("-;") << Row{0} << convertError("-");
    QTest::newRow("8-bit text") << QByteArray("5\xe4;") << Row{0} << convertError("5ä");
    // With two cells the third finished value raises the error, while 1 and 2 remain stored.
    // Without its semicolon, as in the row below, the surplus text is ignored.
    QTest::newRow("more values than nodes")
        << QByteArray("1;2;3;") << Row{1, 2} << QStringLiteral("Zeile 7 enthält mehr als 2 Werte");
    QTest::newRow("text after the n-th value") << QByteArray("1;2;3") << Row{1, 2} << QString();
}

void TestExchangeFormat::matrixLine() {
    QFETCH(QByteArray, line);
    QFETCH(Row, row);
    QFETCH(QString, error);
    Row read(row.size());
    QCOMPARE(readRow(ReadMatrixLine, line, 7, read), error);
    QCOMPARE(read, row);
}

void TestExchangeFormat::listLine_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<Row>("row");
    QTest::addColumn<QString>("error");
    // The upper bound is the last valid index, one less than the number of cells.
    const QString outside =
        QStringLiteral("Knotenindex %1 in Zeile 9 liegt außerhalb von 0 bis %2");
    QTest::newRow("written form") << QByteArray("#1~5;") << Row{0, 5, 0} << QString();
    QTest::newRow("empty row") << QByteArray("#") << Row{0, 0} << QString();
    // Column 0 gets 4, and the lone 2 names a column whose weight defaults to 1.
    QTest::newRow("bare column is weight 1") << QByteArray("#0~4;2;") << Row{4, 0, 1} << QString();
    // A slash splits column from weight as ~ does, and > ends a field as a semicolon does.
    QTest::newRow("slash and >") << QByteArray("#3/9>") << Row{0, 0, 0, 9} << QString();
    QTest::newRow("mixed separators") << QByteArray("#1>2>3;") << Row{0, 1, 1, 1} << QString();
    // A field lacking its column or its weight beside a split sign is passed over without an
    // error.
    QTest::newRow("empty parts skipped")
        << QByteArray("#~5;4~;/2;3/;") << Row{0, 0, 0, 0, 0} << QString();
    QTest::newRow("field never ended") << QByteArray("#2~7") << Row{0, 0, 0} << QString();
    QTest::newRow("no separator at all") << QByteArray("1~2") << Row{0, 0, 0} << QString();
    QTest::newRow("no leading #") << QByteArray("1~2;") << Row{0, 2, 0} << QString();
    QTest::newRow("negative weight") << QByteArray("#0~-3;") << Row{-3} << QString();
    QTest::newRow("later entry wins") << QByteArray("#1~5;1~6;") << Row{0, 6} << QString();
    // An explicit zero overwrites too, so repeated columns are neither summed nor rejected.
    QTest::newRow("later zero wins") << QByteArray("#1~5;1~0;") << Row{0, 0} << QString();
    QTest::newRow("integer text rules")
        << QByteArray("# 1~$A;$2/ 3;") << Row{0, 10, 3} << QString();
    QTest::newRow("only separators") << QByteArray(";;>>##") << Row{0, 0} << QString();
    // Only the first split sign divides the field: column 1, weight text "2~3", which is no
    // integer. Cell 0 was already stored.
    QTest::newRow("second split in the weight")
        << QByteArray("#0~1;1/2~3;") << Row{1, 0} << convertError("2~3");
    QTest::newRow("blank after the column")
        << QByteArray("#1 ;") << Row{0, 0} << convertError("1 ");
    QTest::newRow("bad column") << QByteArray("#x~1;") << Row{0} << convertError("x");
    QTest::newRow("bad weight") << QByteArray("#0~y;") << Row{0} << convertError("y");
    QTest::newRow("column past the last node")
        << QByteArray("#0~1;3~2;") << Row{1, 0, 0} << outside.arg(3).arg(2);
    QTest::newRow("negative column") << QByteArray("#-1;") << Row{0, 0} << outside.arg(-1).arg(1);
    // Both parts are faulty here; the range error shows that the column is checked before x is
    // converted.
    QTest::newRow("column checked before the weight")
        << QByteArray("#9~x;") << Row{0, 0, 0} << outside.arg(9).arg(2);
}

void TestExchangeFormat::listLine() {
    QFETCH(QByteArray, line);
    QFETCH(Row, row);
    QFETCH(QString, error);
    Row read(row.size());
    QCOMPARE(readRow(ReadListLine, line, 9, read), error);
    QCOMPARE(read, row);
}

// Pins the full layout: tag, length, one line per row, then one line per name, each ended by CR
// LF.
void TestExchangeFormat::oneNodeDocument() {
    WriteExchangeFile("f.txt", BodyFormat::FullMatrix, WeightMatrix::zeroed(1), {"A"});
    QCOMPARE(ReadBytes("f.txt"), "ID:MATX;\r\nLEN:1;\r\n0;\r\nA\r\n");
}

void TestExchangeFormat::bothFormatsOfTheThreeNodeExample_data() {
    QTest::addColumn<BodyFormat>("format");
    QTest::addColumn<QString>("fixture");
    QTest::newRow("matrix") << BodyFormat::FullMatrix << "example_matrix.txt";
    QTest::newRow("list") << BodyFormat::SparseList << "example_list.txt";
}

void TestExchangeFormat::bothFormatsOfTheThreeNodeExample() {
    QFETCH(BodyFormat, format);
    QFETCH(QString, fixture);
    // The nonzero cells are row 0 column 1 = 5, row 1 column 2 = 2 and row 2 column 0 = 7; the
    // fixtures must hold the same matrix and names.
    WriteExchangeFile("f.txt", format, matrixOf(3, {0, 5, 0, 0, 0, 2, 7, 0, 0}), {"A", "B", "C"});
    QCOMPARE(ReadBytes("f.txt"), ReadBytes(QStringLiteral(KANTREL_TEST_DATA "/") + fixture));
}

// A row without entries still writes its "#" line, and an empty name still writes an empty line,
// so a line's position keeps identifying its node.
void TestExchangeFormat::listOfAnAllZeroMatrix() {
    WriteExchangeFile("f.txt", BodyFormat::SparseList, WeightMatrix::zeroed(4), {"", "", "", ""});
    QCOMPARE(ReadBytes("f.txt"), "ID:LIST;\r\nLEN:4;\r\n#\r\n#\r\n#\r\n#\r\n\r\n\r\n\r\n\r\n");
}

// Both 32-bit limits must be written in full. The list form leaves out the zero in row 1, column
// 0, so that line starts directly with column 1.
void TestExchangeFormat::extremeWeights() {
    const WeightMatrix weights = matrixOf(2, {INT_MIN, -3, 0, INT_MAX});
    WriteExchangeFile("m.txt", BodyFormat::FullMatrix, weights, {"a", "b"});
    WriteExchangeFile("l.txt", BodyFormat::SparseList, weights, {"a", "b"});
    QCOMPARE(ReadBytes("m.txt"),
             "ID:MATX;\r\nLEN:2;\r\n-2147483648;-3;\r\n0;2147483647;\r\na\r\nb\r\n");
    QCOMPARE(ReadBytes("l.txt"),
             "ID:LIST;\r\nLEN:2;\r\n#0~-2147483648;1~-3;\r\n#1~2147483647;\r\na\r\nb\r\n");
}

// Supplies a main without a GUI, so no display is needed. The moc output is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestExchangeFormat)
#include "tst_exchangeformat.moc"
