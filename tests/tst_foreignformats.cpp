/*
 * Checks the readers and writers of CSV matrices, CSV edge lists, GraphML and DOT, and the
 * conversion between files, all without a window. Most tests write literal bytes below Data, read
 * them with ReadForeignFile and compare either the short text that describe() makes of the graph
 * or the text of the error. CSV input is read again under each pair of kChunkings, since neither
 * the result nor the error may depend on how the work is split among the workers. init() renews
 * the scratch directory that the relative paths need, and cleanup() puts the ordinary file system
 * back after tests that made one fail.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <climits>
#include <map>
#include <random>

#include "FaultyFileSystem.h"
#include "FileBytes.h"
#include "GraphText.h"
#include "RandomDocument.h"
#include "ScratchDirectory.h"
#include "Thrown.h"
#include "document/CodePage1252.h"
#include "document/Errors.h"
#include "document/GraphDocument.h"
#include "document/WorkerPool.h"
#include "exchange/ByteSource.h"
#include "exchange/Conversion.h"
#include "exchange/CsvFormats.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "exchange/ForeignWeight.h"
#include "exchange/FormatError.h"
#include "exchange/GraphMl.h"

// Lets ForeignFormat be a column type in addColumn and QFETCH.
Q_DECLARE_METATYPE(ForeignFormat)

// The files for other tools: what each reader makes of the layouts those tools
// write, the errors with the line at fault, round trips, the choice of format and
// the conversion without a window.
class TestForeignFormats : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void writesTheExample_data();
    void writesTheExample();
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void incompatibleCounts_data();
    void incompatibleCounts();
    void roundTrip_data();
    void roundTrip();
    void edgeListRoundTrip_data();
    void edgeListRoundTrip();
    void edgeListUsesNumbersWhenNamesDoNot_data();
    void edgeListUsesNumbersWhenNamesDoNot();
    void namesOutsideTheCodePageBecomeQuestionMarks_data();
    void namesOutsideTheCodePageBecomeQuestionMarks();
    void readsFilesOfOtherTools_data();
    void readsFilesOfOtherTools();
    void foreignWeight_data();
    void foreignWeight();
    void symmetricEdgeListIsUndirected();
    void chosenFormat_data();
    void chosenFormat();
    void failingExportKeepsTheOldFile();
    void failingReadIsReported();
    void failingReadAmongTheRows_data();
    void failingReadAmongTheRows();
    void conversion_data();
    void conversion();
    void writesTheSameBytesInChunks_data();
    void writesTheSameBytesInChunks();

private:
    // Held for the length of one test; init() renews it, so no test finds the files of another.
    std::unique_ptr<ScratchDirectory> dir;
};

namespace {

// Worker counts and chunk sizes the CSV files are read with besides the machine's:
// one row by row, and chunks of one record, or a few bytes, on several workers, or
// of a few lines that the workers take in ranges of a line or two.
constexpr std::pair<int, std::size_t> kChunkings[] = {{1, 0}, {3, 1}, {2, 7}, {4, 64}};

// The three nodes of the exchange file example: 5 from A to B, 2 from B to C, 7 from C to A.
struct Example {
    WeightMatrix weights = WeightMatrix::zeroed(3);
    std::vector<std::string> names{"A", "B", "C"};
    // The row is the source and the column the target, so row(0)[1] is the edge from A to B.
    Example() {
        weights.row(0)[1] = 5;
        weights.row(1)[2] = 2;
        weights.row(2)[0] = 7;
    }
};

// The example as describe() writes it: the names, a bar, then each weight other than 0 as
// source>target=weight, with the nodes counted from 0.
const QString kExample = QStringLiteral("A,B,C|0>1=5 1>2=2 2>0=7");

// The extension a file written in the format gets.
QString extensionOf(ForeignFormat format) {
    switch (format) {
        case ForeignFormat::CsvMatrix:
        case ForeignFormat::CsvEdges:
            return QStringLiteral("csv");
        case ForeignFormat::GraphMl:
            return QStringLiteral("graphml");
        case ForeignFormat::Dot:
            return QStringLiteral("dot");
    }
    // Reached only by a value outside the enumeration. The switch has no default label, so a
    // compiler can warn when a new format is not handled in it.
    return {};
}

}  // namespace

void TestForeignFormats::init() {
    QVERIFY(RenewScratchDirectory(dir));
}

void TestForeignFormats::cleanup() {
    // A failed check leaves its test at once, before the test's own reset, and the faulty file
    // system on that test's stack is gone by then. Resetting here keeps the next test from using
    // it.
    SetFileSystem(nullptr);
    dir.reset();
}

void TestForeignFormats::writesTheExample_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("CSV matrix") << ForeignFormat::CsvMatrix
                                << QByteArray(";A;B;C\nA;0;5;0\nB;0;0;2\nC;7;0;0\n");
    QTest::newRow("CSV edge list")
        << ForeignFormat::CsvEdges << QByteArray("Source;Target;Weight\nA;B;5\nB;C;2\nC;A;7\n");
    // DOT nodes are called n0, n1 and n2 and carry the name as a label, so edges do not depend on
    // what a name contains. Edges follow row by row.
    QTest::newRow("DOT") << ForeignFormat::Dot
                         << QByteArray(
                                "digraph G {\n  n0 [label=\"A\"];\n  n1 [label=\"B\"];\n  n2 "
                                "[label=\"C\"];\n  n0 -> n1 [label=\"5\"];\n  n1 -> n2 "
                                "[label=\"2\"];\n  n2 -> n0 [label=\"7\"];\n}\n");
}

void TestForeignFormats::writesTheExample() {
    QFETCH(ForeignFormat, format);
    QFETCH(QByteArray, expected);
    const Example example;
    // The path has no extension: the writer goes by the format it is given, not by the file's
    // name.
    WriteForeignFile(QStringLiteral("Data/g"), format, example.weights, example.names);
    QCOMPARE(ReadBytes(QStringLiteral("Data/g")), expected);
}

void TestForeignFormats::reads_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");

    const auto csv = ForeignFormat::CsvMatrix;
    QTest::newRow("matrix with names")
        << csv << QByteArray(";A;B;C\nA;0;5;0\nB;0;0;2\nC;7;0;0\n") << kExample;
    QTest::newRow("matrix, commas, CR LF, no last line end")
        << csv << QByteArray(",A,B,C\r\nA,0,5,0\r\nB,0,0,2\r\nC,7,0,0") << kExample;
    QTest::newRow("matrix, tabs") << csv
                                  << QByteArray("\tA\tB\tC\nA\t0\t5\t0\nB\t0\t0\t2\nC\t7\t0\t0\n")
                                  << kExample;
    // Every field is a number, so the nodes get the default names A, B, C.
    QTest::newRow("matrix without names")
        << csv << QByteArray("0;5;0\n0;0;2\n7;0;0\n") << QStringLiteral("A,B,C|0>1=5 1>2=2 2>0=7");
    // The first field of each row is no number, which makes that column the names; no heading row
    // is needed for it.
    QTest::newRow("matrix with a name column only")
        << csv << QByteArray("x;0;5\ny;-3;0\n") << QStringLiteral("x,y|0>1=5 1>0=-3");
    QTest::newRow("matrix with a name row only")
        << csv << QByteArray("x,y\n0,5\n1,0\n") << QStringLiteral("x,y|0>1=5 1>0=1");
    // The heading has two fields where the rows have three, so its first name belongs to the first
    // weight column and not to the corner.
    QTest::newRow("matrix, name row without the corner, name column")
        << csv << QByteArray("x;y\nx;0;5\ny;1;0\n") << QStringLiteral("x,y|0>1=5 1>0=1");
    // Quotes protect a separator inside a name, and a doubled quote stands for one. The mark at
    // the start must not become part of a name, and the blank line is no row.
    QTest::newRow("matrix, quoted names, byte-order mark, blank line")
        << csv
        << QByteArray(
               "\xEF\xBB\xBF;\"a;b\";\"say \"\"hi\"\"\"\n\"a;b\";1;2\n\n\"say \"\"hi\"\"\";3;4\n")
        << QStringLiteral("a;b,say \"hi\"|0>0=1 0>1=2 1>0=3 1>1=4");
    QTest::newRow("matrix, a name over two lines")
        << csv << QByteArray(";\"two\nlines\"\n\"two\nlines\";9\n")
        << QStringLiteral("two\nlines|0>0=9");
    // An empty field is 0, $10 is hexadecimal for 16, and a blank before the 7 is allowed. The two
    // long numbers are the ends of the 32-bit range.
    QTest::newRow("matrix, empty fields are 0, extremes, hex")
        << csv << QByteArray(";A;B;C\nA;;-2147483648;2147483647\nB;$10;;\nC;0;0; 7\n")
        << QStringLiteral("A,B,C|0>1=-2147483648 0>2=2147483647 1>0=16 2>2=7");
    // 0.0, 5.00 and 7. are accepted as whole numbers, because nothing but zeros follows the point.
    QTest::newRow("matrix, decimals whose fraction is 0")
        << csv << QByteArray(",A,B\nA,0.0,5.00\nB,-3.0,7.\n")
        << QStringLiteral("A,B|0>1=5 1>0=-3 1>1=7");
    QTest::newRow("matrix, Windows-1252")
        << csv << QByteArray(";M\xFCnchen;\x80\nM\xFCnchen;0;1\n\x80;0;0\n")
        << QStringLiteral("München,€|0>1=1");
    // The names are UTF-8, and ä and € both have a place in Windows-1252, so nothing is lost.
    QTest::newRow("matrix, 8-bit names")
        << csv << QByteArray(";\xC3\xA4\xE2\x82\xAC\n\xC3\xA4\xE2\x82\xAC;1\n")
        << QStringLiteral("ä€|0>0=1");
    QTest::newRow("matrix, Windows-1252 in a later row only")
        << csv << QByteArray("A;0;1\n\n\xE4;1;0\n") << QStringLiteral("A,ä|0>1=1 1>0=1");
    // Other spellings of zero, 0.0, 00 and -0, stand beside the plain ones, and the rows mix LF
    // and CR LF. Only the 5, the 1 and the final 2. may remain as weights.
    QTest::newRow("matrix, runs of zeros beside other weights")
        << csv
        << QByteArray("A,0,0,0,0,5\nB,0,0,0,0,0\r\nC,1,0,0,0,0\nD,0,0,0,0,0.0\nE,00,0,0,-0,2.\n")
        << QStringLiteral("A,B,C,D,E|0>4=5 2>0=1 4>4=2");
    // The quoted name comes after rows without quotes, so reading has to cope with a quote that
    // shows up late.
    QTest::newRow("matrix, a quoted name after plain rows and blank lines")
        << csv << QByteArray(";A;B;C\nA;0;1;0\n\n\r\nB;0;0;2\n\"C\";3;0;0\n")
        << QStringLiteral("A,B,C|0>1=1 1>2=2 2>0=3");

    const auto edges = ForeignFormat::CsvEdges;
    QTest::newRow("edges by name")
        << edges << QByteArray("Source;Target;Weight\nA;B;5\nB;C;2\nC;A;7\n") << kExample;
    {
        // A record that starts a few bytes before the reader's first block of 1 MiB
        // ends and is three blocks long: it moves to the block's start, then the
        // block grows, in the plain and in the quoted scan.
        const int block = 1 << 20;
        const QByteArray header("Source;Target\n");
        // Header and filler together are block - 6 bytes: 14 for the header, 2 for "A;" and block
        // - 22 times p. The line end makes it block - 5, so the long record begins five bytes
        // before the block ends.
        const QByteArray filler = "A;" + QByteArray(block - int(header.size()) - 5 - 3, 'p');
        const QByteArray longName(3 * block, 'q');
        for (const bool quoted : {false, true}) {
            const QByteArray field = quoted ? '"' + longName + '"' : longName;
            QTest::addRow("a record longer than a block%s", quoted ? ", quoted" : "")
                << edges << header + filler + '\n' + field + ";B\n"
                << QStringLiteral("A,%1,%2,B|0>1=1 2>3=1")
                       .arg(QString::fromLatin1(filler.mid(2)), QString::fromLatin1(longName));
        }
    }
    // B and C come from the first line and A from the second, so B is node 0 and A is node 2.
    QTest::newRow("edges in order of first appearance")
        << edges << QByteArray("source,target,weight\nB,C,2\nA,B,5\n")
        << QStringLiteral("B,C,A|0>1=2 2>0=5");
    // The ends are all integers from 1 up and are taken as node numbers. The highest, 4, is the
    // count, so C exists although no edge names it.
    QTest::newRow("edges by number, highest is n")
        << edges << QByteArray("Source;Target;Weight\n1;2;5\n4;1;-1\n")
        << QStringLiteral("A,B,C,D|0>1=5 3>0=-1");
    // The first line has no weight and counts 1. The edge from 1 to 2 comes again with 8, and the
    // later line wins.
    QTest::newRow("edges without header and weight, later wins")
        << edges << QByteArray("1\t2\n2\t1\t3\n1\t2\t8\n") << QStringLiteral("A,B|0>1=8 1>0=3");
    // The header says which columns hold the ends and the weight, and the others are passed over.
    // The empty weight in the last line counts 1.
    QTest::newRow("edges, columns by name as Gephi writes them")
        << edges
        << QByteArray("Source,Target,Type,Id,Label,Weight\nx,y,Directed,0,,4\ny,x,Directed,1,,\n")
        << QStringLiteral("x,y|0>1=4 1>0=1");

    // Although the target stands first in each line, the source is numbered first: the line B;A;5
    // makes A node 0 and B node 1.
    QTest::newRow("edges, columns in another order")
        << edges << QByteArray("Target;Source;Weight\nB;A;5\nC;B;2\nA;C;7\n") << kExample;
    QTest::newRow("edges, weight first, columns in any case")
        << edges << QByteArray("WEIGHT;target;SOURCE\n5;B;A\n2;C;B\n7;A;C\n") << kExample;
    QTest::newRow("edges, a column before the nodes")
        << edges << QByteArray("id;Source;Target;Weight\n1;A;B;5\n2;B;C;2\n3;C;A;7\n") << kExample;
    QTest::newRow("edges, an unnamed index column first, float weights")
        << edges << QByteArray(",Source,Target,Weight\n0,A,B,5.0\n1,B,C,2.0\n2,C,A,7.0\n")
        << kExample;
    // The names in the header must not turn into two more nodes.
    QTest::newRow("edges, the header is no edge")
        << edges << QByteArray("Target;Source\nB;A\n") << QStringLiteral("A,B|0>1=1");
    // A node 0 occurs, so counting starts there: the numbers 0 to 3 make four nodes, which keep
    // their numbers as names so that they still match the file.
    QTest::newRow("edges, numbered from 0, named by number")
        << edges << QByteArray("0,1,5.0\n1,2,-3.00\n3,0,1\n")
        << QStringLiteral("0,1,2,3|0>1=5 1>2=-3 3>0=1");
    // An undirected line sets the weight both ways, while the loop from C to C stays one weight.
    // Neither the capital letter nor the blank before the word matters.
    QTest::newRow("edges, undirected lines give both directions")
        << edges
        << QByteArray(
               "Source;Target;Weight;Type\nA;B;5;Undirected\nB;C;2;directed\nC;C;4; "
               "undirected\n")
        << QStringLiteral("A,B,C|0>1=5 1>0=5 1>2=2 2>2=4");
    // The literal is split after \xDF because the e that follows would be read as a further hex
    // digit.
    QTest::newRow("edges, Windows-1252") << edges
                                         << QByteArray(
                                                "Source;Target\nK\xF6ln;Stra\xDF"
                                                "e\n")
                                         << QStringLiteral("Köln,Straße|0>1=1");

    const auto graphml = ForeignFormat::GraphMl;
    // The XML declaration and the root element with its namespace, shared by several rows below.
    const QByteArray head =
        "<?xml version='1.0' encoding='utf-8'?>\n<graphml "
        "xmlns=\"http://graphml.graphdrawing.org/xmlns\">\n";
    // The nodes have both ids and labels; the labels become the names, while the edges refer to
    // the ids.
    QTest::newRow("GraphML, directed with weights and labels")
        << graphml
        << head +
               "<key id=\"d0\" for=\"node\" attr.name=\"label\" attr.type=\"string\"/>\n"
               "<key id=\"d1\" for=\"edge\" attr.name=\"weight\" attr.type=\"long\"/>\n"
               "<graph edgedefault=\"directed\"><node id=\"a\"><data key=\"d0\">A</data></node>\n"
               "<node id=\"b\"><data key=\"d0\">B</data></node><node id=\"c\"><data "
               "key=\"d0\">C</data></node>\n<edge source=\"a\" target=\"b\"><data "
               "key=\"d1\">5</data></edge><edge source=\"b\" target=\"c\"><data "
               "key=\"d1\">2</data></edge>\n<edge source=\"c\" target=\"a\"><data "
               "key=\"d1\">7</data></edge></graph></graphml>\n"
        << kExample;
    // Without labels the ids are the names, and without weights an edge counts 1. The undirected
    // edge gives both directions, the loop a single weight.
    QTest::newRow("GraphML, undirected without weights, ids as names")
        << graphml
        << head +
               "<graph edgedefault=\"undirected\"><node id=\"x\"/><node id=\"y\"/>"
               "<edge source=\"x\" target=\"y\"/><edge source=\"y\" "
               "target=\"y\"/></graph></graphml>"
        << QStringLiteral("x,y|0>1=1 1>0=1 1>1=1");
    // The string attribute note is passed over although it comes first and holds a 9, so cost is
    // the weight. The first edge has 2.0 and the second takes the default 3. directed="true"
    // outweighs the graph's setting, or each edge would overwrite the other's direction.
    QTest::newRow("GraphML, the first numeric attribute, a default, a directed edge")
        << graphml
        << head +
               "<key id=\"s\" for=\"edge\" attr.name=\"note\" attr.type=\"string\"/>"
               "<key id=\"c\" for=\"edge\" attr.name=\"cost\" attr.type=\"double\">"
               "<default>3</default></key>"
               "<graph edgedefault=\"undirected\"><node id=\"x\"/><node id=\"y\"/>"
               "<edge source=\"x\" target=\"y\" directed=\"true\"><data key=\"s\">9</data>"
               "<data key=\"c\">2.0</data></edge><edge source=\"y\" target=\"x\" "
               "directed=\"true\"/></graph></graphml>"
        << QStringLiteral("x,y|0>1=2 1>0=3");
    // The edge names q and p before they are declared, so its ends can only be looked up once the
    // nodes are known. Nodes are numbered by their own order, which makes p node 0.
    QTest::newRow("GraphML, an edge before its nodes")
        << graphml
        << head +
               "<graph><edge source=\"q\" target=\"p\"/><node id=\"p\"/><node id=\"q\"/>"
               "</graph></graphml>"
        << QStringLiteral("p,q|1>0=1");
    // The label sits deep inside the node's data and has an element of its own after the text;
    // only the text up to there is the name.
    QTest::newRow("GraphML, yEd's node labels")
        << graphml
        << head +
               "<key id=\"d6\" for=\"node\" yfiles.type=\"nodegraphics\"/>"
               "<graph><node id=\"n0\"><data key=\"d6\"><y:ShapeNode xmlns:y=\"y\">"
               "<y:NodeLabel x=\"1\">Haus &amp; Hof<y:LabelModel/></y:NodeLabel>"
               "</y:ShapeNode></data></node></graph></graphml>"
        << QStringLiteral("Haus & Hof|");
    // The three bytes after the a are U+240D, the picture of a carriage return, which is read as
    // the character itself. The CDATA text is appended as it stands.
    QTest::newRow("GraphML, control pictures and CDATA")
        << graphml
        << head +
               "<key id=\"label\" for=\"node\" attr.name=\"label\"/><graph><node id=\"n0\">"
               "<data key=\"label\">a\xE2\x90\x8D<![CDATA[<b>]]></data></node></graph></graphml>"
        << QStringLiteral("a\r<b>|");
    // The reference &#13; stays a carriage return, while the CR LF in the text becomes a plain LF.
    // The line break inside the id becomes a blank, so the edge finds that node as "c d".
    QTest::newRow("GraphML, references, comments, instructions, CR LF, prefixes")
        << graphml
        << QByteArray(
               "\xEF\xBB\xBF<?xml version='1.0' encoding='UTF-8'?>\r\n<!-- made by hand -->"
               "<g:graphml xmlns:g='http://graphml.graphdrawing.org/xmlns'>\r\n<?app x?>"
               "<g:key id='l' for='node' attr.name='label'/><g:graph>"
               "<g:node id='a&amp;&#x62;'><g:data key='l'>x&#13;&lt;\r\ny</g:data></g:node>"
               "<g:node id=\"c\nd\"/><g:edge source='a&amp;b' target='c d'/></g:graph>"
               "</g:graphml>\r\n")
        << QStringLiteral("x\r<\ny,c d|0>1=1");
}

void TestForeignFormats::reads() {
    QFETCH(ForeignFormat, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = QStringLiteral("Data/in.") + extensionOf(format);
    QVERIFY(WriteBytes(path, content));
    QCOMPARE(describe(ReadForeignFile(path, format)), expected);
    // Only the CSV files are read once more under other limits; a GraphML file is read once.
    if (format != ForeignFormat::GraphMl) {
        // Read in chunks as small as one row, and row by row on one thread.
        for (const auto& [workers, chunkBytes] : kChunkings) {
            // The limits hold to the end of the loop's body, so each pair starts from the
            // machine's own setting.
            WorkerPool::ScopedLimits limits(workers, chunkBytes);
            QCOMPARE(describe(ReadForeignFile(path, format)), expected);
        }
    }
}

// The expected text is only the beginning of the error, so a row may leave out what follows, such
// as a column number.
void TestForeignFormats::refuses_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");

    const auto csv = ForeignFormat::CsvMatrix;
    QTest::newRow("matrix, no integer") << csv << QByteArray(";A;B\nA;0;x\nB;0;0\n")
                                        << "'x' in Zeile 2 ist kein gültiger Integerwert";
    QTest::newRow("matrix, beyond 32 bits")
        << csv << QByteArray(";A\r\n\r\nA;2147483648\r\n")
        << "'2147483648' in Zeile 3 ist kein gültiger Integerwert";
    QTest::newRow("matrix, a fraction, quoted")
        << csv << QByteArray(";A\n\"A\";\"1.5\"\n") << "'1.5' in Zeile 2 ist keine ganze Zahl";
    QTest::newRow("matrix, a fraction")
        << csv << QByteArray("0;1\n0.01;0\n") << "'0.01' in Zeile 2 ist keine ganze Zahl";
    // The line given is the one where the quote opens, not the end of the file where its close is
    // found to be lacking.
    QTest::newRow("matrix, a quote never closed")
        << csv << QByteArray(";A;B\nA;0;1\n\"B;0;0\n\n")
        << "Das Anführungszeichen in Zeile 3 wird nie geschlossen";
    QTest::newRow("matrix, a quote never closed after a name over two lines")
        << csv << QByteArray(";\"A\nB\"\n\"A\nB\";\"7\n")
        << "Das Anführungszeichen in Zeile 4 wird nie geschlossen";
    // The name is not counted, so A;0;1;2 holds 3 values where 2 are expected.
    QTest::newRow("matrix, a row too long")
        << csv << QByteArray(";A;B\nA;0;1;2\nB;0;0\n") << "Zeile 2 enthält 3 statt 2 Werte";
    QTest::newRow("matrix, a row too short")
        << csv << QByteArray("0;1\n0\n") << "Zeile 2 enthält 1 statt 2 Werte";
    QTest::newRow("matrix, a row too many")
        << csv << QByteArray("0;1\n0;0\n5;5\n") << "Zeile 3: die Matrix hat nur 2 Zeilen";
    // That a row is lacking shows only at the end of the file, so the message gives counts and no
    // line.
    QTest::newRow("matrix, a row too few")
        << csv << QByteArray(";A;B\nA;0;1\n") << "Die Matrix hat 1 statt 2 Zeilen";
    // The first faulty row wins, whatever comes after it.
    QTest::newRow("matrix, a bad row, then a row too many")
        << csv << QByteArray("0;1\n0;x\n5;5\n") << "'x' in Zeile 2 ist kein gültiger Integerwert";
    QTest::newRow("matrix, a bad row, then a bad quoted one")
        << csv << QByteArray(";A;B\nA;0;x\n\"B\";0;\"y\"\n")
        << "'x' in Zeile 2 ist kein gültiger Integerwert";
    QTest::newRow("matrix, a bad quoted row, then a bad one")
        << csv << QByteArray(";A;B\n\"A\";0;\"y\"\nB;0;x\n")
        << "'y' in Zeile 2 ist kein gültiger Integerwert";
    QTest::newRow("matrix, two bad rows far apart")
        << csv << QByteArray(";A;B;C\nA;0;x;0\nB;0;0;0\n\n\r\nC;y;0;0\n")
        << "'x' in Zeile 2 ist kein gültiger Integerwert";
    QTest::newRow("matrix, a ragged row, then a bad one")
        << csv << QByteArray(";A;B;C\nA;0;0\n\nB;0;0;x\nC;0;0;0\n")
        << "Zeile 2 enthält 2 statt 3 Werte";
    QTest::newRow("matrix, a row of too many zeros after blank lines")
        << csv << QByteArray("0;0;0;0;0\r\n\r\n\n0;0;0;0;0;0;0;0;0\n0;0;0;0;x\n")
        << "Zeile 4 enthält 9 statt 5 Werte";
    QTest::newRow("matrix, zeros beyond the last row's end")
        << csv << QByteArray("0;0;0;0\n0;0;0;0\n0;0;0;0\n1;0;0;0;0;0\n")
        << "Zeile 4 enthält 6 statt 4 Werte";
    QTest::newRow("matrix, a row too many after blank lines")
        << csv << QByteArray("0;1\n0;0\n\n\n5;5\n0;x\n") << "Zeile 5: die Matrix hat nur 2 Zeilen";
    QTest::newRow("matrix, a quoted name after blank lines, then a bad row")
        << csv << QByteArray(";A;B\nA;0;0\n\n\"B\";0;x\n")
        << "'x' in Zeile 4 ist kein gültiger Integerwert";
    QTest::newRow("matrix, a fraction after zeros")
        << csv << QByteArray("0,0,0,0,0\n0,0,0,0,1.50\n")
        << "'1.50' in Zeile 2 ist keine ganze Zahl";

    const auto edges = ForeignFormat::CsvEdges;
    QTest::newRow("edges, no target") << edges << QByteArray("Source;Target\nA;B\nC\n")
                                      << "Zeile 3 nennt nicht Quelle und Ziel einer Kante";
    QTest::newRow("edges, a bad weight") << edges << QByteArray("Source;Target;Weight\nA;B;1e3\n")
                                         << "'1e3' in Zeile 2 ist kein gültiger Integerwert";
    QTest::newRow("edges, a negative node number")
        << edges << QByteArray("1;2\n2;0\n0;-4\n") << "Knotennummer -4 in Zeile 3 ist negativ";
    QTest::newRow("edges, a fraction") << edges << QByteArray("Source;Target;Weight\nA;B;2.5\n")
                                       << "'2.5' in Zeile 2 ist keine ganze Zahl";
    QTest::newRow("edges, no target column")
        << edges << QByteArray("Source;Weight\nA;5\n")
        << "Zeile 1 der Kantenliste nennt keine Spalte „Target“";
    QTest::newRow("edges, no source column")
        << edges << QByteArray("target,id\nA,5\n")
        << "Zeile 1 der Kantenliste nennt keine Spalte „Source“";
    QTest::newRow("edges, a weight column only")
        << edges << QByteArray("from;to;weight\nA;B;5\n")
        << "Zeile 1 der Kantenliste nennt keine Spalten „Source“ und „Target“";
    QByteArray nearlyMany = "Source;Target;Weight\n";
    for (int k = 0; k < kMaxNodes - 1; ++k) nearlyMany += "a" + QByteArray::number(k) + ";b\n";
    QTest::newRow("edges, a bad weight before the 10000th node")
        << edges << nearlyMany + "c;d;1.5\ne;f\n"
        << "'1.5' in Zeile 10000 ist keine ganze Zahl";
    QTest::newRow("edges, a quote never closed")
        << edges << QByteArray("Source;Target\nA;B\n\"C;D\nE;F\n")
        << "Das Anführungszeichen in Zeile 3 wird nie geschlossen";

    const auto graphml = ForeignFormat::GraphMl;
    QTest::newRow("GraphML, entities of a DTD")
        << graphml
        << QByteArray(
               "<?xml version=\"1.0\"?>\n<!DOCTYPE graphml [\n<!ENTITY a \"aaaaaaaaaa\">\n"
               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">\n]>\n<graphml><graph>"
               "<node id=\"&b;\"/></graph></graphml>")
        << "Die GraphML-Datei enthält in Zeile 2 eine DTD oder Entität; beides wird nicht gelesen";
    QTest::newRow("GraphML, no XML")
        << graphml << QByteArray("<graphml>\n<graph>\n<node id='a'>\n</graph></graphml>")
        << "Die GraphML-Datei ist in Zeile 4, Spalte";
    QTest::newRow("GraphML, another root")
        << graphml << QByteArray("<svg/>") << "Keine GraphML-Datei: das Wurzelelement ist „svg“";
    // The edge is on the second line of the file, and that line is the one named.
    QTest::newRow("GraphML, an unknown node")
        << graphml
        << QByteArray(
               "<graphml><graph><node id='a'/>\n<edge source='a' target='b'/></graph></graphml>")
        << "Eine Kante in Zeile 2 nennt den unbekannten Knoten „b“";
    QTest::newRow("GraphML, a node twice")
        << graphml << QByteArray("<graphml><graph><node id='a'/>\n<node id='a'/></graph></graphml>")
        << "Der Knoten „a“ in Zeile 2 ist schon vorher definiert";
    QTest::newRow("GraphML, a weight with a fraction")
        << graphml
        << QByteArray(
               "<graphml><key id='w' for='edge' attr.name='weight' attr.type='double'/>"
               "<graph><node id='a'/>\n<edge source='a' target='a'><data key='w'>1.5</data>"
               "</edge></graph></graphml>")
        << "'1.5' in der Kante in Zeile 2 ist keine ganze Zahl";
    QTest::newRow("GraphML, a weight beyond 32 bits")
        << graphml
        << QByteArray(
               "<graphml><key id='w' for='edge' attr.name='weight' attr.type='double'/>"
               "<graph><node id='a'/><edge source='a' target='a'><data key='w'>3e9</data>"
               "</edge></graph></graphml>")
        << "'3e9' in der Kante in Zeile 1 ist kein gültiger Integerwert";
}

void TestForeignFormats::refuses() {
    QFETCH(ForeignFormat, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    const QString path = QStringLiteral("Data/in.") + extensionOf(format);
    QVERIFY(WriteBytes(path, content));
    const QString text = errorOf([&] { ReadForeignFile(path, format); });
    // The first reading, with the machine's own limits, is held against the expected beginning.
    QVERIFY2(text.startsWith(error), qPrintable(text));
    if (format != ForeignFormat::GraphMl) {
        for (const auto& [workers, chunkBytes] : kChunkings) {
            WorkerPool::ScopedLimits limits(workers, chunkBytes);
            // Compared with the whole text of the first reading. With several faults in a file,
            // the one reported must not depend on which worker came upon its own first.
            QCOMPARE(errorOf([&] { ReadForeignFile(path, format); }), text);
        }
    }
}

// Counts the program cannot take are no error of the reader: it returns a graph whose
// lengthCompatible is false. None at all is as incompatible as too many.
void TestForeignFormats::incompatibleCounts_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<QByteArray>("content");
    // kMaxNodes is 9999, so this row has 10000 separators. The empty field before the first one is
    // the corner, which leaves 10000 names.
    QByteArray wideRow(kMaxNodes + 1, ';');
    QByteArray manyEdges = "Source;Target\n";
    // Adds a0 to a9998 and the shared target b, together 10000 nodes and so one too many.
    for (int k = 0; k < kMaxNodes; ++k) manyEdges += "a" + QByteArray::number(k) + ";b\n";
    QByteArray manyNodes = "<graphml><graph>";
    for (int k = 0; k <= kMaxNodes; ++k) manyNodes += "<node id='" + QByteArray::number(k) + "'/>";
    manyNodes += "</graph></graphml>";
    QTest::newRow("empty CSV matrix") << ForeignFormat::CsvMatrix << QByteArray("\n\n");
    QTest::newRow("10000 names") << ForeignFormat::CsvMatrix << wideRow + "\n";
    QTest::newRow("a million fields") << ForeignFormat::CsvMatrix << QByteArray(1'000'000, ',');
    QTest::newRow("no edge") << ForeignFormat::CsvEdges << QByteArray("Source;Target;Weight\n");
    QTest::newRow("10000 named nodes") << ForeignFormat::CsvEdges << manyEdges;
    // The limit is passed before the bad weight is reached, so the count is the result and no
    // error is thrown. In refuses_data the fraction comes in time and wins.
    QTest::newRow("10000 named nodes, then a bad weight")
        << ForeignFormat::CsvEdges << manyEdges + "x;y;bad\n";
    QTest::newRow("node number 10000") << ForeignFormat::CsvEdges << QByteArray("1;10000;1\n");
    // Counted from 0, the number 9999 is the 10000th node.
    QTest::newRow("node number 9999 counted from 0")
        << ForeignFormat::CsvEdges << QByteArray("0;9999;1\n");
    QTest::newRow("GraphML without nodes") << ForeignFormat::GraphMl << QByteArray("<graphml/>");
    QTest::newRow("GraphML of 10000 nodes") << ForeignFormat::GraphMl << manyNodes;
}

void TestForeignFormats::incompatibleCounts() {
    QFETCH(ForeignFormat, format);
    QFETCH(QByteArray, content);
    const QString path = QStringLiteral("Data/in.") + extensionOf(format);
    QVERIFY(WriteBytes(path, content));
    QVERIFY(!ReadForeignFile(path, format).lengthCompatible);
    if (format != ForeignFormat::GraphMl) {
        for (const auto& [workers, chunkBytes] : kChunkings) {
            WorkerPool::ScopedLimits limits(workers, chunkBytes);
            QVERIFY(!ReadForeignFile(path, format).lengthCompatible);
        }
    }
}

// Only the matrix and GraphML have to bring back everything. DOT is only written, and the edge
// list, which drops nodes without an edge, has its own test below.
void TestForeignFormats::roundTrip_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<int>("n");
    for (const ForeignFormat format : {ForeignFormat::CsvMatrix, ForeignFormat::GraphMl})
        for (const int n : {1, 2, 17, 300})
            QTest::addRow("%s, %d nodes", qPrintable(ForeignInfo(format).name.toString()), n)
                << format << n;
}

void TestForeignFormats::roundTrip() {
    QFETCH(ForeignFormat, format);
    QFETCH(int, n);
    // The seed depends on size and format, so every row has its own data and each run repeats it.
    std::mt19937 random(unsigned(n) * 7 + unsigned(format));
    const WeightMatrix weights = RandomWeights(random, n);
    std::vector<std::string> names = RandomNames(random, n);
    // Every byte in a name, CR and Ctrl-Z as well, and the default names.
    if (n > 1) {
        names[0].clear();
        // Starts at 1, so the name holds each byte but 0. It therefore contains separators, quotes
        // and line ends, and characters that XML cannot hold directly.
        for (int b = 1; b < 256; ++b) names[0].push_back(char(b));
        names[1] = DefaultName(193);
    }
    const QString path = QStringLiteral("Data/round.") + extensionOf(format);
    WriteForeignFile(path, format, weights, names);
    const ForeignGraph back = ReadForeignFile(path, format);
    // Checked first, since weights and names mean something only for a compatible count.
    QVERIFY(back.lengthCompatible);
    QVERIFY(back.weights == weights);
    QCOMPARE(back.names, names);
}

void TestForeignFormats::edgeListRoundTrip_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("distinctNames");
    for (const int n : {1, 17, 300}) {
        QTest::addRow("%d nodes, numbers", n) << n << false;
        QTest::addRow("%d nodes, names", n) << n << true;
    }
}

// The edge list holds no node without an edge; by number, nodes keep their places,
// by name they come in the order they first appear.
void TestForeignFormats::edgeListRoundTrip() {
    QFETCH(int, n);
    QFETCH(bool, distinctNames);
    std::mt19937 random{unsigned(n)};
    WeightMatrix weights = RandomWeights(random, n);
    // Random weights could leave a node without an edge, which the list would then drop, and the
    // counts below would differ.
    for (int k = 0; k < n; ++k) weights.row(k)[k] = k + 1;  // every node has an edge
    std::vector<std::string> names = RandomNames(random, n);
    // The prefix puts a separator and a quote into every name, so the writer has to quote it, and
    // its letter n keeps the name from reading as a number. The byte before the final number runs
    // from 1 to 250.
    if (distinctNames)
        for (int k = 0; k < n; ++k)
            names[std::size_t(k)] =
                "n;\"" + names[std::size_t(k)] + char(k % 250 + 1) + std::to_string(k);
    // Makes sure the row tests what it says: without distinct names the writer has to fall back on
    // numbers.
    QCOMPARE(EdgesByNumber(names), !distinctNames);
    WriteForeignFile(QStringLiteral("Data/e.csv"), ForeignFormat::CsvEdges, weights, names);
    const ForeignGraph back =
        ReadForeignFile(QStringLiteral("Data/e.csv"), ForeignFormat::CsvEdges);
    QVERIFY(back.lengthCompatible);
    if (!distinctNames) {
        QVERIFY(back.weights == weights);
        // A list by number does not contain the names, so the reader can only give the default
        // ones.
        QCOMPARE(back.names, DefaultNames(n));
        return;
    }
    QCOMPARE(back.weights.size(), n);
    // Maps each name to its node in the graph read back, because the order of first appearance
    // need not be the order written.
    std::map<std::string, int> place;
    for (int k = 0; k < n; ++k) place[back.names[std::size_t(k)]] = k;
    // Fewer entries than nodes would mean that a name came back twice.
    QCOMPARE(int(place.size()), n);
    // Compares every weight through the map, zeros included. at() throws if a name did not come
    // back.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            QCOMPARE(
                back.weights.row(place.at(names[std::size_t(r)]))[place.at(names[std::size_t(c)])],
                weights.row(r)[c]);
}

void TestForeignFormats::edgeListUsesNumbersWhenNamesDoNot_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("byNumber");
    // 7a begins with a digit but is no integer, so the names can still serve.
    QTest::newRow("distinct names") << QStringList{"A", "B", "7a"} << false;
    QTest::newRow("an empty name") << QStringList{"A", ""} << true;
    QTest::newRow("a name twice") << QStringList{"A", "B", "A"} << true;
    // " $1F" reads as the number 31, so a list using these names could be mistaken for one by
    // number. One such name is enough to number all nodes.
    QTest::newRow("a name that is integer text") << QStringList{"A", " $1F"} << true;
}

void TestForeignFormats::edgeListUsesNumbersWhenNamesDoNot() {
    QFETCH(QStringList, names);
    QFETCH(bool, byNumber);
    std::vector<std::string> bytes;
    // EdgesByNumber judges names as the document holds them, as code page bytes.
    for (const QString& name : names) bytes.push_back(ToCodePage(name));
    QCOMPARE(EdgesByNumber(bytes), byNumber);
}

void TestForeignFormats::namesOutsideTheCodePageBecomeQuestionMarks_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");
    const auto csv = ForeignFormat::CsvMatrix;
    // %1 takes the node count and %2 the format's name; notes follow on a new line.
    const QString imported = QStringLiteral("Ein Graph der Größe %1 wurde aus %2 importiert!");
    QTest::newRow("UTF-8 that fits tells nothing")
        << csv << QByteArray("Köln\n1\n") << QStringLiteral("Köln|0>0=1")
        << imported.arg(1).arg("CSV-Matrix");
    QTest::newRow("one name changed")
        << csv << QByteArray("\xC5\x81\xC3\xB3\x64\xC5\xBA;x\n0;1\n0;0\n")
        << QStringLiteral("?ód?,x|0>1=1")
        << imported.arg(2).arg("CSV-Matrix") +
               "\nEin Name enthielt Zeichen außerhalb von Windows-1252, sie wurden zu „?“: "
               "„Łódź“ wurde zu „?ód?“.";
    // Three names change: Plzeň, the Greek letter and the one with the emoji. The emoji is four
    // bytes but one character, so it becomes a single question mark. The message counts all three
    // and quotes the first.
    QTest::newRow("names changed, the first told")
        << ForeignFormat::CsvEdges
        << QByteArray("Source;Target\nA;Plze\xC5\x88\n\xCE\xA9;\xF0\x9F\x98\x80x\n")
        << QStringLiteral("A,Plze?,?,?x|0>1=1 2>3=1")
        << imported.arg(4).arg("CSV-Kantenliste") +
               "\n3 Namen enthielten Zeichen außerhalb von Windows-1252, sie wurden zu „?“; der "
               "erste: „Plzeň“ wurde zu „Plze?“.";
    QTest::newRow("not UTF-8: Windows-1252")
        << csv << QByteArray("M\xFCnchen\n1\n") << QStringLiteral("München|0>0=1")
        << imported.arg(1).arg("CSV-Matrix") +
               "\nDie Datei ist kein gültiges UTF-8 und wurde als Windows-1252 gelesen.";
    // The mark at the start settles UTF-8, so the stray byte does not switch the file to
    // Windows-1252. It becomes the replacement character U+FFFD, which has no place in the code
    // page and ends as a question mark.
    QTest::newRow("a byte that is no UTF-8 after the byte-order mark")
        << csv << QByteArray("\xEF\xBB\xBFM\xFCnchen\n1\n") << QStringLiteral("M?nchen|0>0=1")
        << imported.arg(1).arg("CSV-Matrix") +
               "\nEin Name enthielt Zeichen außerhalb von Windows-1252, sie wurden zu „?“: "
               "„M\uFFFDnchen“ wurde zu „M?nchen“.";
    // The byte C4 in the last line shows that the file is no UTF-8, after all other lines have
    // passed as such. The whole file then counts as Windows-1252, where C4 is Ä, so no name is
    // changed.
    QTest::newRow("a byte that is no UTF-8 in the last line")
        << ForeignFormat::CsvEdges << QByteArray("Source;Target\nA;B\nC;D\nE;\xC4\n")
        << QStringLiteral("A,B,C,D,E,Ä|0>1=1 2>3=1 4>5=1")
        << imported.arg(6).arg("CSV-Kantenliste") +
               "\nDie Datei ist kein gültiges UTF-8 und wurde als Windows-1252 gelesen.";
}

void TestForeignFormats::namesOutsideTheCodePageBecomeQuestionMarks() {
    QFETCH(ForeignFormat, format);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QVERIFY(WriteBytes(QStringLiteral("Data/n.csv"), content));
    const ForeignGraph graph = ReadForeignFile(QStringLiteral("Data/n.csv"), format);
    QCOMPARE(describe(graph), expected);
    // The notes come from the graph just read, so this also checks that the reader filled them in.
    QCOMPARE(ForeignImportMessage(format, graph.weights.size(), graph.notes), message);
}

void TestForeignFormats::readsFilesOfOtherTools_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<ForeignFormat>("format");  // as the content chooses it
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("changedNames");
    QTest::addColumn<QString>("encoding");
    // DataFrame.to_csv() with its defaults: the index first, floats.
    QTest::newRow("pandas edge table")
        << "pandas_edges.csv" << ForeignFormat::CsvEdges
        << QStringLiteral("München,?ód?,Plze?|0>0=1 0>1=5 1>2=-3 2>0=12") << 2 << "";
    // The nodes are numbered from 0, so their numbers remain as names, as in the row of reads_data
    // that counts from 0.
    QTest::newRow("networkx's nodes from 0 through pandas")
        << "networkx_edges.csv" << ForeignFormat::CsvEdges
        << QStringLiteral("0,1,2,3|0>1=5 1>2=2 3>0=-7") << 0 << "";
    // The weights are floats whose fraction is 0 and come out as whole numbers.
    QTest::newRow("pandas matrix of floats")
        << "pandas_matrix.csv" << ForeignFormat::CsvMatrix << kExample << 0 << "";
    QTest::newRow("a spreadsheet's Windows-1252")
        << "windows1252_edges.csv" << ForeignFormat::CsvEdges
        << QStringLiteral("München,Köln,Straße €|0>1=3 1>2=4") << 0 << "Windows-1252";
}

void TestForeignFormats::readsFilesOfOtherTools() {
    QFETCH(QString, file);
    QFETCH(ForeignFormat, format);
    QFETCH(QString, expected);
    QFETCH(int, changedNames);
    QFETCH(QString, encoding);
    // KANTREL_TEST_DATA has to be a string literal set by the build, as it is joined to the slash
    // by the compiler.
    const QString path = QStringLiteral(KANTREL_TEST_DATA "/") + file;
    // The format is found from the content alone and has to agree with the one used for reading
    // below.
    QCOMPARE(int(CsvFormatOf(path)), int(format));
    const ForeignGraph graph = ReadForeignFile(path, format);
    QCOMPARE(describe(graph), expected);
    QCOMPARE(graph.notes.changedNames, changedNames);
    QCOMPARE(graph.notes.encoding, encoding);
}

// The value counts only where the reading is an integer; the 0 in the other rows is a filler.
void TestForeignFormats::foreignWeight_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("reading");
    QTest::addColumn<int>("value");
    // The readings are passed as plain numbers, so the enumeration needs no metatype.
    const int integer = int(WeightReading::Integer);
    const int fraction = int(WeightReading::Fraction);
    const int none = int(WeightReading::NoNumber);
    QTest::newRow("integer text") << QByteArray(" -17") << integer << -17;
    // The dollar sign marks hexadecimal: 1F is 16 + 15 = 31.
    QTest::newRow("hexadecimal") << QByteArray("$1F") << integer << 31;
    QTest::newRow("a float's zero") << QByteArray("5.0") << integer << 5;
    QTest::newRow("zeros, a sign") << QByteArray("-3.00") << integer << -3;
    QTest::newRow("a point without digits after it") << QByteArray("+7.") << integer << 7;
    QTest::newRow("the smallest") << QByteArray("-2147483648.0") << integer << INT_MIN;
    // One more than the largest 32-bit integer. It counts as no number at all and not as a
    // fraction, although it has a point.
    QTest::newRow("beyond 32 bits") << QByteArray("2147483648.0") << none << 0;
    QTest::newRow("a fraction") << QByteArray("2.5") << fraction << 0;
    QTest::newRow("a fraction after zeros") << QByteArray("-1.0001") << fraction << 0;
    // At least one digit must stand before the point, though none has to follow it, as "+7."
    // shows.
    QTest::newRow("no digit before the point") << QByteArray(".0") << none << 0;
    QTest::newRow("an exponent") << QByteArray("1e3") << none << 0;
    QTest::newRow("a decimal comma") << QByteArray("5,0") << none << 0;
    QTest::newRow("two points") << QByteArray("1.0.0") << none << 0;
    // A blank is allowed before the number, as in " -17", but not after it.
    QTest::newRow("a blank after it") << QByteArray("4.0 ") << none << 0;
    QTest::newRow("not a number") << QByteArray("nan") << none << 0;
}

void TestForeignFormats::foreignWeight() {
    QFETCH(QByteArray, text);
    QFETCH(int, reading);
    QFETCH(int, value);
    const ForeignWeightValue weight = ReadForeignWeight(text.toStdString());
    QCOMPARE(int(weight.reading), reading);
    if (weight.reading == WeightReading::Integer) QCOMPARE(weight.value, value);
}

// One line per pair, which tools that read an edge list as undirected expect, and
// the Type column that says so, which brings both directions back.
void TestForeignFormats::symmetricEdgeListIsUndirected() {
    WeightMatrix weights = WeightMatrix::zeroed(3);
    // Each weight is set in both directions, so the matrix equals its mirror image; the loop at C
    // needs no partner.
    weights.row(0)[1] = weights.row(1)[0] = 5;
    weights.row(1)[2] = weights.row(2)[1] = -2;
    weights.row(2)[2] = 9;
    const std::vector<std::string> names{"A", "B", "C"};
    const QString path = QStringLiteral("Data/u.csv");
    WriteForeignFile(path, ForeignFormat::CsvEdges, weights, names);
    QCOMPARE(ReadBytes(path), QByteArray("Source;Target;Weight;Type\nA;B;5;Undirected\n"
                                         "B;C;-2;Undirected\nC;C;9;Undirected\n"));
    // The format is found from the header just written, so the Type column must not hinder that.
    const ForeignGraph back = ReadForeignFile(path, CsvFormatOf(path));
    QVERIFY(back.weights == weights);
    QCOMPARE(back.names, names);
    // One weight more makes it directed: every weight on a line of its own.
    weights.row(0)[2] = 1;
    // The edge from A to C has no counterpart, so the Type column goes and the three lines become
    // six.
    WriteForeignFile(path, ForeignFormat::CsvEdges, weights, names);
    QCOMPARE(ReadBytes(path), QByteArray("Source;Target;Weight\nA;B;5\nA;C;1\nB;A;5\nB;C;-2\n"
                                         "C;B;-2\nC;C;9\n"));
    QVERIFY(ReadForeignFile(path, ForeignFormat::CsvEdges).weights == weights);
}

void TestForeignFormats::chosenFormat_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<bool>("forReading");
    QTest::addColumn<int>("format");  // -1: none
    const QString matrix = QStringLiteral("CSV-Matrix (*.csv)");
    const QString edges = QStringLiteral("CSV-Kantenliste (*.csv)");
    const QString graphml = QStringLiteral("GraphML (*.graphml)");
    const auto f = [](ForeignFormat format) { return int(format); };
    // Both CSV formats share the extension, so the filter settles which one is written.
    QTest::newRow("the filter's") << "Data/a.csv" << edges << false << f(ForeignFormat::CsvEdges);
    QTest::newRow("no extension") << "Data/a" << graphml << false << f(ForeignFormat::GraphMl);
    QTest::newRow("the extension over the filter")
        << "Data/a.gv" << matrix << false << f(ForeignFormat::Dot);
    // The extension asks for CSV, in whatever case, but the GraphML filter does not say which
    // kind; the matrix is the fallback for writing.
    QTest::newRow("CSV under another filter")
        << "Data/a.CSV" << graphml << false << f(ForeignFormat::CsvMatrix);
    // For reading, the file's first line decides, and the filter has no say in it.
    QTest::newRow("CSV read by content")
        << "Data/edges.csv" << graphml << true << f(ForeignFormat::CsvEdges);
    // The filter does not help against an extension that belongs to no format.
    QTest::newRow("unknown extension") << "Data/a.xls" << matrix << false << -1;
    QTest::newRow("CSV by its columns' names in any order")
        << "Data/swapped.csv" << graphml << true << f(ForeignFormat::CsvEdges);
    QTest::newRow("CSV with an index column first")
        << "Data/indexed.csv" << graphml << true << f(ForeignFormat::CsvEdges);
    // A node may happen to be called Source. Without a Target beside it the line is the heading of
    // a matrix.
    QTest::newRow("CSV that names Source only is a matrix")
        << "Data/source.csv" << graphml << true << f(ForeignFormat::CsvMatrix);
}

void TestForeignFormats::chosenFormat() {
    QFETCH(QString, path);
    QFETCH(QString, filter);
    QFETCH(bool, forReading);
    QFETCH(int, format);
    // These files are there for the rows that read, where the choice looks into the file. The
    // blank and the small letters show that the header is not taken literally.
    QVERIFY(WriteBytes(QStringLiteral("Data/edges.csv"), " source,target\n"));
    QVERIFY(WriteBytes(QStringLiteral("Data/swapped.csv"), "Weight;TARGET;Source\n"));
    QVERIFY(WriteBytes(QStringLiteral("Data/indexed.csv"), ",Source,Target,Weight\n"));
    QVERIFY(WriteBytes(QStringLiteral("Data/source.csv"), ";Source;B\n"));
    const std::optional<ForeignFormat> chosen = ChosenFormat(path, filter, forReading);
    // -1 stands for no choice, as in the table.
    QCOMPARE(chosen ? int(*chosen) : -1, format);
    if (chosen)
        QCOMPARE(WithExtension(QStringLiteral("Data/a"), *chosen),
                 QStringLiteral("Data/a.") + extensionOf(*chosen));
}

void TestForeignFormats::failingExportKeepsTheOldFile() {
    const QString path = QStringLiteral("Data/old.graphml");
    QVERIFY(WriteBytes(path, "old"));
    std::mt19937 random(3);
    const WeightMatrix weights = RandomWeights(random, 200);
    // Writing fails with a full disk after 100000 bytes, in the middle of the export of 200 nodes.
    FaultyFileSystem faulty(FaultyFileSystem::Call::Write, ENOSPC, 100'000);
    SetFileSystem(&faulty);
    const QString error = errorOf<EInOutError>(
        [&] { WriteForeignFile(path, ForeignFormat::GraphMl, weights, DefaultNames(200)); });
    // The ordinary file system has to be back before the results are looked at.
    SetFileSystem(nullptr);
    QCOMPARE(error, QStringLiteral("Zu wenig Speicherplatz"));
    QCOMPARE(ReadBytes(path), QByteArray("old"));
    // Only the old file may be in the folder, so nothing half written is left beside it.
    QCOMPARE(QDir(QStringLiteral("Data")).entryList(QDir::Files), QStringList{"old.graphml"});
}

void TestForeignFormats::failingReadIsReported() {
    const Example example;
    WriteForeignFile(QStringLiteral("Data/g.csv"), ForeignFormat::CsvMatrix, example.weights,
                     example.names);
    // The file is 31 bytes long, and reading fails after 10 of them, inside the first row of
    // weights.
    FaultyFileSystem faulty(FaultyFileSystem::Call::Read, EIO, 10);
    SetFileSystem(&faulty);
    const QString error = errorOf<EInOutError>(
        [&] { ReadForeignFile(QStringLiteral("Data/g.csv"), ForeignFormat::CsvMatrix); });
    SetFileSystem(nullptr);
    QCOMPARE(error, QStringLiteral("E/A-Fehler %1").arg(EIO));
    // With the ordinary file system back, a missing file gives the same kind of exception but a
    // text of its own.
    QCOMPARE(errorOf<EInOutError>([] {
                 ReadForeignFile(QStringLiteral("Data/none.graphml"), ForeignFormat::GraphMl);
             }),
             QStringLiteral("Datei nicht gefunden"));
}

void TestForeignFormats::failingReadAmongTheRows_data() {
    QTest::addColumn<int>("badRow");  // -1 for none
    QTest::addColumn<QString>("error");
    const QString failed = QStringLiteral("E/A-Fehler %1").arg(EIO);
    QTest::newRow("a failed read") << -1 << failed;
    QTest::newRow("a bad row before it") << 5 << "'x' in Zeile 9 ist kein gültiger Integerwert";
    // Row 200 lies far behind the point where reading fails, so its fault cannot be the one
    // reported.
    QTest::newRow("a bad row after it") << 200 << failed;
}

// The rows are read in pieces, each at its place in the file, while the rows before
// are parsed: a read that fails comes after every row wholly before it.
void TestForeignFormats::failingReadAmongTheRows() {
    QFETCH(int, badRow);
    QFETCH(QString, error);
    constexpr int n = 300;
    QByteArray file;
    for (int c = 0; c < n; ++c) file += ";K" + QByteArray::number(c);
    file += '\n';
    for (int r = 0; r < n; ++r) {
        file += "K" + QByteArray::number(r);
        // The x goes into the eighth weight of the bad row. With badRow at -1 no row gets one.
        for (int c = 0; c < n; ++c) file += r == badRow && c == 7 ? ";x" : ";0";
        file += r % 3 == 0 ? "\r\n\n" : "\n";  // blank lines count
    }
    QVERIFY(WriteBytes(QStringLiteral("Data/rows.csv"), file));
    // Every byte up to the middle of row 20 goes through.
    const std::size_t budget = std::size_t(file.indexOf("\nK20;") + 300);
    for (const auto& [workers, chunkBytes] : kChunkings) {
        WorkerPool::ScopedLimits limits(workers, chunkBytes);
        // Made anew for each pair, so that every reading has the full number of bytes before the
        // failure.
        FaultyFileSystem faulty(FaultyFileSystem::Call::Read, EIO, budget);
        SetFileSystem(&faulty);
        QCOMPARE(errorOf([] {
                     ReadForeignFile(QStringLiteral("Data/rows.csv"), ForeignFormat::CsvMatrix);
                 }),
                 error);
        // Taken out before faulty goes out of scope at the end of the loop's body.
        SetFileSystem(nullptr);
    }
}

// Status 0 means converted, 1 that reading or writing failed, and 2 that a name has no known
// extension. The error column may hold a text with status 0 too, when something is to be told
// about the input.
void TestForeignFormats::conversion_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::addColumn<bool>("listBody");
    QTest::addColumn<bool>("edgeList");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("error");
    QTest::addColumn<QString>("outputStart");  // the first bytes of out
    QTest::newRow("to GraphML") << "Data/g.txt"
                                << "Data/o.graphml" << false << false << 0 << ""
                                << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QTest::newRow("to the edge list") << "Data/g.txt"
                                      << "Data/o.csv" << false << true << 0 << ""
                                      << "Source;Target;Weight\nA;B;5";
    // The options name what is written: the CSV matrix is still read as a matrix.
    QTest::newRow("CSV matrix to the edge list") << "Data/m.csv"
                                                 << "Data/o.csv" << false << true << 0 << ""
                                                 << "Source;Target;Weight\nA;B;5";
    QTest::newRow("edge list to the CSV matrix") << "Data/e.csv"
                                                 << "Data/o.csv" << false << false << 0 << ""
                                                 << ";A;B;C\nA;0;5;0";
    // The option for a list body turns the three edges into entries by source and target,
    // beginning with "#1~5;" for node 1.
    QTest::newRow("edge list to a list file") << "Data/e.csv"
                                              << "Data/o.txt" << true << false << 0 << ""
                                              << "ID:LIST;\r\nLEN:3;\r\n#1~5;";
    QTest::newRow("matrix to a matrix file") << "Data/m.csv"
                                             << "Data/o.txt" << false << false << 0 << ""
                                             << "ID:MATX;\r\nLEN:3;\r\n0;5;0;";
    QTest::newRow("unknown extension") << "Data/g.txt"
                                       << "Data/o.xlsx" << false << false << 2
                                       << "Unbekanntes Dateiformat „Data/o.xlsx“: erwartet wird "
                                          ".txt, .csv, .graphml oder .dot"
                                       << "";
    QTest::newRow("to DOT by its second extension") << "Data/g.txt"
                                                    << "Data/o.gv" << false << false << 0 << ""
                                                    << "digraph G {";
    // The option names only how a .csv file is written.
    QTest::newRow("the edge list option and GraphML")
        << "Data/g.txt"
        << "Data/o.graphml" << false << true << 0 << ""
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    QTest::newRow("extensions in capitals") << "Data/G.TXT"
                                            << "Data/o.CSV" << false << false << 0 << ""
                                            << ";A;B;C\nA;0;5;0";
    QTest::newRow("an output without extension")
        << "Data/g.txt"
        << "Data/o" << false << true << 2
        << "Unbekanntes Dateiformat „Data/o“: erwartet wird .txt, .csv, .graphml oder .dot"
        << "";
    QTest::newRow("an input without extension")
        << "Data/g"
        << "Data/o.txt" << false << false << 2
        << "Unbekanntes Dateiformat „Data/g“: erwartet wird .txt, .csv, .graphml oder .dot"
        << "";
    // The file does not exist, yet the error is about DOT: the extension is refused before the
    // file is opened.
    QTest::newRow("DOT read") << "Data/o.dot"
                              << "Data/o.txt" << false << false << 1
                              << "DOT-Dateien werden nur geschrieben"
                              << "";
    QTest::newRow("missing file") << "Data/none.csv"
                                  << "Data/o.txt" << false << false << 1 << "Datei nicht gefunden"
                                  << "";
    QTest::newRow("incompatible count")
        << "Data/big.csv"
        << "Data/o.txt" << false << false << 1 << IncompatibleLengthMessage() << "";
    // The conversion succeeds and still has something to tell, so status 0 comes with a text.
    QTest::newRow("Windows-1252 is told")
        << "Data/w.csv"
        << "Data/o.txt" << false << false << 0
        << "Die Datei ist kein gültiges UTF-8 und wurde als Windows-1252 gelesen."
        << "ID:MATX;\r\nLEN:1;\r\n1;\r\n";
    // The missing folder is named in the message, for the output as well as for the input two rows
    // below.
    QTest::newRow("a missing output folder")
        << "Data/g.txt"
        << "Data/none/o.csv" << false << false << 1 << "Der Ordner „Data/none“ existiert nicht"
        << "";
    QTest::newRow("a missing output folder of an exchange file")
        << "Data/m.csv"
        << "Data/none/o.txt" << false << false << 1 << "Der Ordner „Data/none“ existiert nicht"
        << "";
    QTest::newRow("a missing input folder")
        << "Data/none/g.txt"
        << "Data/o.csv" << false << false << 1 << "Der Ordner „Data/none“ existiert nicht"
        << "";
}

void TestForeignFormats::conversion() {
    QFETCH(QString, in);
    QFETCH(QString, out);
    QFETCH(bool, listBody);
    QFETCH(bool, edgeList);
    QFETCH(int, status);
    QFETCH(QString, error);
    QFETCH(QString, outputStart);
    // All inputs are written anew for every row, from the same three nodes, so rows can expect the
    // same first bytes whatever they start from.
    const Example example;
    WriteExchangeFile(QStringLiteral("Data/g.txt"), BodyFormat::FullMatrix, example.weights,
                      example.names);
    WriteForeignFile(QStringLiteral("Data/e.csv"), ForeignFormat::CsvEdges, example.weights,
                     example.names);
    WriteForeignFile(QStringLiteral("Data/m.csv"), ForeignFormat::CsvMatrix, example.weights,
                     example.names);
    QVERIFY(QFile::copy(QStringLiteral("Data/g.txt"), QStringLiteral("Data/G.TXT")));
    QVERIFY(QFile::copy(QStringLiteral("Data/g.txt"), QStringLiteral("Data/g")));
    QVERIFY(WriteBytes(QStringLiteral("Data/big.csv"), "Source;Target\n1;10000\n"));
    QVERIFY(WriteBytes(QStringLiteral("Data/w.csv"), "K\xF6ln\n1\n"));
    const ConversionResult result = ConvertFiles(in, out, {listBody, edgeList});
    // Compared before the status, so that a row that goes wrong shows the text of the error.
    QCOMPARE(result.error, error);
    QCOMPARE(result.status, status);
    if (status != 0) {
        // No row that fails may leave this output behind; there is no content to compare then.
        QVERIFY(!QFile::exists(QStringLiteral("Data/o.txt")));
        return;
    }
    QVERIFY2(ReadBytes(out).startsWith(outputStart.toUtf8()), ReadBytes(out).constData());
}

// The writers that format rows on the pool give in chunks of any size, from the
// matrix and from a sparse graph, the bytes of one row after the other.
void TestForeignFormats::writesTheSameBytesInChunks_data() {
    QTest::addColumn<ForeignFormat>("format");
    QTest::addColumn<bool>("symmetric");
    QTest::addColumn<int>("nameLength");
    // Of node 0, which has no edge: a name that makes a row's room too large.
    QTest::addColumn<int>("firstNameLength");
    for (const ForeignFormat format : ForeignFormats()) {
        // A format that is only read has no bytes to compare.
        if (!ForeignInfo(format).canWrite()) continue;
        const QByteArray name = ForeignInfo(format).name.toUtf8();
        QTest::addRow("%s", name.constData()) << format << false << 6 << 6;
        QTest::addRow("%s, symmetric", name.constData()) << format << true << 6 << 6;
        QTest::addRow("%s, long names", name.constData()) << format << false << 3000 << 3000;
        // Only node 0 gets the huge name, so the other rows keep their ordinary length.
        QTest::addRow("%s, a name of 300 KB", name.constData()) << format << false << 6 << 300000;
    }
}

void TestForeignFormats::writesTheSameBytesInChunks() {
    QFETCH(ForeignFormat, format);
    QFETCH(bool, symmetric);
    QFETCH(int, nameLength);
    QFETCH(int, firstNameLength);
    // Rows of no weight, of a few and of many, as a sparse graph of many nodes has.
    constexpr int n = 60;
    std::mt19937 random(11);
    WeightMatrix weights = WeightMatrix::zeroed(n);
    // Rows and columns both start at 1, which leaves node 0 without an edge. In the symmetric case
    // only the upper half is drawn and then mirrored. Rows are filled by their number modulo 3:
    // not at all, to about 5 percent, or to about 70 percent.
    for (int r = 1; r < n; ++r)
        for (int c = symmetric ? r : 1; c < n; ++c)
            if (int(random() % 100) < (r % 3 == 0 ? 0 : r % 3 == 1 ? 5 : 70)) {
                // Gives -1000 to 999. A 0 can come up too and then simply counts as no edge.
                const auto w = int32_t(random() % 2000) - 1000;
                weights.row(r)[c] = w;
                if (symmetric) weights.row(c)[r] = w;
            }
    std::vector<std::string> names;
    for (int k = 0; k < n; ++k)
        names.push_back(
            std::string(std::size_t(k == 0 ? firstNameLength : nameLength), char('a' + k % 26)) +
            std::to_string(k));
    // The same graph as a list of its weights other than 0, by row and then by column, for the
    // writer's second way in.
    std::vector<SparseEdge> edges;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c)
            if (weights.row(r)[c] != 0)
                edges.push_back({uint16_t(r), uint16_t(c), weights.row(r)[c]});
    const SparseGraph graph = SparseGraph::fromEdges(n, std::move(edges));
    const QString path = "Data/f." + extensionOf(format);
    QByteArray oneByOne;
    {
        // One worker and a chunk size of 0 give the bytes row by row, which all the later files
        // are measured against.
        WorkerPool::ScopedLimits limits(1, 0);
        WriteForeignFile(path, format, weights, names);
        oneByOne = ReadBytes(path);
    }
    for (const auto& [workers, chunkBytes] : kChunkings) {
        WorkerPool::ScopedLimits limits(workers, chunkBytes);
        WriteForeignFile(path, format, weights, names);
        QCOMPARE(ReadBytes(path), oneByOne);
        // The sparse graph has to give the same file as the matrix, so both go through the same
        // comparison.
        WriteForeignFile(path, format, graph, names);
        QCOMPARE(ReadBytes(path), oneByOne);
    }
    // The edge list names no node without an edge: written edge by edge for the
    // long name, it holds what the rows as lines give without it.
    if (format == ForeignFormat::CsvEdges && firstNameLength != nameLength) {
        // Node 0 has no edge, so its name occurs nowhere in the list and shortening it must not
        // change a byte.
        names[0] = "a0";
        WriteForeignFile(path, format, weights, names);
        QCOMPARE(ReadBytes(path), oneByOne);
    }
}

// Runs with a QCoreApplication, so the tests need neither widgets nor a display.
QTEST_GUILESS_MAIN(TestForeignFormats)
#include "tst_foreignformats.moc"
