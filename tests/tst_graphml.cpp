/*
 * Feeds small GraphML texts to ReadForeignFile and compares the graph or the error message with an
 * expected string, then writes matrices with WriteForeignFile and checks the bytes. The data slots
 * supply rows of content and expectation, and the matching test slot writes the content once and
 * reads it under each entry of kPartings, so a result that depended on how the work is shared out
 * would show. init and cleanup renew the scratch directory around each row. Expected graphs are
 * node names, a bar, then cells as row>column=weight, with nodes counted from 0 in file order.
 */
#include <QTest>
#include <random>

#include "FileBytes.h"
#include "GraphText.h"
#include "RandomDocument.h"
#include "ScratchDirectory.h"
#include "Thrown.h"
#include "document/GraphDocument.h"
#include "document/WorkerPool.h"
#include "exchange/ForeignFormats.h"

// GraphML as other tools write it, read by the one XML reader: names, weights,
// encodings and namespaces; XML that is not well-formed refused in German with
// its line and column; a symmetric matrix written as an undirected graph.
class TestGraphMl : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs init before and cleanup after each test function, and again for each data row
    // of it, so the directory is renewed between rows.
    void init();
    void cleanup();

    // Qt Test pairs slots by name: a slot ending in _data builds the rows for the slot without
    // that ending and is not run as a test itself. Renaming one of the two leaves QFETCH without
    // its columns.
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
    void readsFilesOfOtherTools_data();
    void readsFilesOfOtherTools();
    void namesOutsideTheCodePageAreCounted();
    void symmetricMatrixIsUndirected_data();
    void symmetricMatrixIsUndirected();
    void symmetricDot();

private:
    std::unique_ptr<ScratchDirectory> dir;
};

namespace {

// A relative path, so it is resolved against the current directory. It has static storage, which
// lets the lambda in refuses use it without a capture.
const QString kPath = QStringLiteral("Data/in.graphml");

// Worker counts and part sizes besides the machine's: in order on one worker, and
// the edges in parts of one or a few edges on several.
constexpr std::pair<int, std::size_t> kPartings[] = {{0, 0}, {1, 0}, {3, 1}, {2, 40}};

// Ends right after the root's start tag; whoever appends to it must also write the closing
// </graphml>.
const QByteArray kRoot = "<graphml xmlns=\"http://graphml.graphdrawing.org/xmlns\">";

// Little-endian UTF-16 with its byte-order mark.
QByteArray utf16(const QString& text) {
    // U+FEFF with its low byte first gives FF FE, from which a reader can tell the byte order.
    QByteArray bytes("\xFF\xFE");
    for (const QChar ch : text) {
        // Low byte before high byte: ü is U+00FC and becomes FC 00. A character beyond U+FFFF is
        // already two code units in a QString, so it needs no case of its own.
        bytes.push_back(char(ch.unicode() & 0xFF));
        bytes.push_back(char(ch.unicode() >> 8));
    }
    return bytes;
}

WeightMatrix symmetricWeights(int n) {
    // The node count is the seed, so two calls with the same n give the same matrix.
    // symmetricMatrixIsUndirected relies on that when it builds its second matrix.
    std::mt19937 random{unsigned(n)};
    WeightMatrix weights = RandomWeights(random, n);
    // Copies the upper triangle onto the lower one. The inner loop stops before c == r, so the
    // diagonal keeps its random weights.
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < r; ++c) weights.row(r)[c] = weights.row(c)[r];
    return weights;
}

}  // namespace

void TestGraphMl::init() {
    // A failed QVERIFY in init makes Qt Test skip the test function, so no test goes on without
    // its directory.
    QVERIFY(RenewScratchDirectory(dir));
}

void TestGraphMl::cleanup() {
    dir.reset();
}

void TestGraphMl::reads_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    const QByteArray keys =
        "<key id='v_name' for='node' attr.name='name' attr.type='string'/>"
        "<key id='l' for='node' attr.name='label'/>"
        "<key id='g' for='node' yfiles.type='nodegraphics'/>";
    // The name key is declared before the label key, and in n1 the yEd label stands before the
    // name, yet L and M win: the rank of the source decides, not the order in the file. The yEd
    // label is found directly in the data element (n2) as well as one level deeper (n1).
    QTest::newRow("a name from label, else name, else a yEd label, else the id")
        << kRoot + keys +
               "<graph><node id='n0'><data key='l'>L</data><data key='v_name'>N</data></node>"
               "<node id='n1'><data key='g'><y:ShapeNode xmlns:y='y'><y:NodeLabel>Y</y:NodeLabel>"
               "</y:ShapeNode></data><data key='v_name'>M</data></node>"
               "<node id='n2'><data key='g'><y:NodeLabel xmlns:y='y'>Y2</y:NodeLabel></data>"
               "</node><node id='n3'/></graph></graphml>"
        << QStringLiteral("L,M,Y2,n3|");
    // The text before and after the child is joined, so x and y give xy, while the child's own
    // text is dropped.
    QTest::newRow("the text of a label's children is not its own")
        << kRoot + keys +
               "<graph><node id='a'><data key='l'>x<b>no</b>y</data></node></graph></graphml>"
        << QStringLiteral("xy|");
    // The edge carries no weight and the file declares no weight key, so it counts as 1. Since
    // source and target are the same node, it lands on the diagonal as 0>0=1.
    QTest::newRow("UTF-16 with a byte-order mark")
        << utf16(QString::fromUtf8("<?xml version='1.0' encoding='UTF-16'?>") + kRoot +
                 QString::fromUtf8("<graph><node id='München'/><edge source='München' "
                                   "target='München'/></graph></graphml>"))
        << QStringLiteral("München|0>0=1");
    // The byte FC alone would be malformed UTF-8; it becomes ü only if the declared encoding is
    // followed. The escape ends before the n because n is no hex digit.
    QTest::newRow("ISO-8859-1 as declared")
        << "<?xml version='1.0' encoding='ISO-8859-1'?>" + kRoot +
               "<graph><node id='M\xFCnchen'/></graph></graphml>"
        << QStringLiteral("München|");
    // Bytes 80 and 9C are € and œ in Windows-1252 but control characters in ISO-8859-1, so this
    // row fails if the two encodings are treated as one.
    QTest::newRow("Windows-1252 as declared")
        << "<?xml version='1.0' encoding='windows-1252'?>" + kRoot +
               "<graph><node id='\x80 \x9C'/></graph></graphml>"
        << QStringLiteral("€ œ|");
    // The first edge has its weight under d1 and the second under d2. A reader that kept just one
    // key of that name would lose either 5 or -3 and put the weight 1 there.
    QTest::newRow("every key named weight holds the weight")
        << kRoot +
               "<key id='d2' for='edge' attr.name='weight' attr.type='long'/>"
               "<key id='d1' for='edge' attr.name='weight' attr.type='double'/>"
               "<graph><node id='a'/><node id='b'/><edge source='a' target='b'>"
               "<data key='d1'>5.0</data></edge><edge source='b' target='a'>"
               "<data key='d2'>-3</data></edge></graph></graphml>"
        << QStringLiteral("a,b|0>1=5 1>0=-3");
    // Undirected, with a default weight of 4: an edge without data between a and b fills both 0>1
    // and 1>0 with 4.
    const QByteArray twoNodes =
        kRoot +
        "<key id='w' for='edge' attr.name='weight' attr.type='int'><default>4</default>"
        "</key><graph edgedefault='undirected'><node id='a'/><node id='b'/>\n";
    // Edges inside the comment, the CDATA section and the processing instruction must not count.
    // The pair a, b is named three times, with 4, 7 and 9, and the last one in file order wins in
    // both directions. The loop on b has 2, the loop on a the default 4.
    QTest::newRow("edges among comments, CDATA, instructions and text")
        << twoNodes +
               "<edge source='a' target='b'/>\n<edge source='b' target='b'><data key='w'>2</data>"
               "</edge> <!-- <edge source='a' target='a'/> -->\n<edge source='a' target='a'/>"
               "<![CDATA[<edge source='b' target='a'/>]]>\r\n<edge source='b' target='a'><data "
               "key='w'>7</data></edge>text<?pi <edge source='a' target='b'/>?>\n"
               "<edge source='a' target='b'><data key='w'>9</data></edge></graph></graphml>"
        << QStringLiteral("a,b|0>0=4 0>1=9 1>0=9 1>1=2");
    // The node q is declared after the edge that uses it and still becomes node 3. directed='true'
    // overrides the undirected graph, so -7 appears at 2>0 alone, while the later b to ä edge with
    // 9 replaces the default 4 in both directions. The two-byte ä, the CRLF line ends and the
    // foreign element y:x are there to upset a split by bytes.
    QTest::newRow("edges of every kind, as parts read them")
        << QByteArray(
               "<?xml version='1.0' encoding='UTF-8'?>\r\n<graphml "
               "xmlns='http://graphml.graphdrawing.org/xmlns' xmlns:y='y'>\r\n"
               "<key id='w' for='edge' attr.name='weight' attr.type='double'><default>4</default>"
               "</key><graph edgedefault='undirected'><node id='\xC3\xA4'/><node id='b'/>"
               "<node id='c'/>\r\n<edge source='\xC3\xA4' target='b'/>\r\n"
               "<edge source='b' target='c'><data key='w'>2.0</data><y:x/></edge> <!-- c -->\r\n"
               "<edge source='q' target='c' directed='true'/>\r\n<edge source='c' "
               "target='\xC3\xA4' directed='true'><data key='w'>-7</data></edge>\r\n"
               "<edge source='b' target='\xC3\xA4'><data key='w'>9</data></edge>\r\n"
               "<edge source='c' target='c'/>\r\n<node id='q'/></graph></graphml>")
        << QStringLiteral("ä,b,c,q|0>1=9 1>0=9 1>2=2 2>0=-7 2>1=2 2>2=4 3>2=4");
    // The first edge names b before b is declared, so ids can be resolved only once the nodes are
    // known. Without an edgedefault the edges are directed: c to a gives 2>0 and no 0>2.
    QTest::newRow("nodes among the edges")
        << kRoot +
               "<graph><node id='a'/>\n<edge source='a' target='b'/>\n<node id='b'/>\n"
               "<edge source='b' target='a'/>\n<node id='c'/>\n<edge source='c' target='c'/>\n"
               "<edge source='c' target='a'/></graph></graphml>"
        << QStringLiteral("a,b,c|0>1=1 1>0=1 2>0=1 2>2=1");
    // A node inside an edge's data still takes its place in file order, so x comes between a and
    // y. The three equal edges set one cell to 1; their weights are not added up.
    QTest::newRow("a node within an edge")
        << kRoot +
               "<graph><node id='a'/>\n<edge source='a' target='a'/>\n<edge source='a' "
               "target='a'><data key='d'><node id='x'/></data></edge>\n<edge source='a' "
               "target='a'/>\n<node id='y'/></graph></graphml>"
        << QStringLiteral("a,x,y|0>0=1");
    // Elements are matched by namespace and not by prefix, and the foreign attribute h:u is
    // ignored. The nodes are numbered as declared, y, z, x, although the edges name x first.
    // directed='false' overrides the directed default, so the edge z to x fills both 1>2 and 2>1.
    QTest::newRow("edges with prefixes, directed ones, nodes after them")
        << QByteArray(
               "<g:graphml xmlns:g='http://graphml.graphdrawing.org/xmlns' xmlns:h='h'>"
               "<g:graph>\n"
               "<g:edge source='x' target='y'/>\n<g:edge source='y' target='z' h:u='1'/>\n"
               "<g:edge source='z' target='x' directed='false'/>\n<g:node id='y'/><g:node id='z'/>"
               "<g:edge source='z' target='z'/>\n<g:node id='x'/></g:graph></g:graphml>")
        << QStringLiteral("y,z,x|0>1=1 1>1=1 1>2=1 2>0=1 2>1=1");
    // The nested graph's edges count, under its own undirected default: 1>1 can come from nowhere
    // else. Its node i is not listed among the names. The outer graph stays directed after the
    // nested one ends.
    QTest::newRow("edges of a nested graph and a second graph")
        << kRoot +
               "<graph><node id='a'><graph edgedefault='undirected'><node id='i'/>"
               "<edge source='a' target='b'/> <edge source='b' target='b'/> </graph></node>"
               "<node id='b'/><edge source='a' target='a'/> <edge source='b' target='a'/>"
               "</graph><graph><edge source='a' target='b'/></graph></graphml>"
        << QStringLiteral("a,b|0>0=1 0>1=1 1>0=1 1>1=1");
    // The value decides, not the declared type: surrounding white space is dropped and -3.00 is
    // the whole number -3. A real fraction is refused, as a row of refuses_data shows.
    QTest::newRow("whole-number decimals under any type")
        << kRoot +
               "<key id='w' for='edge' attr.name='weight' attr.type='string'/>"
               "<graph><node id='a'/><edge source='a' target='a'><data key='w'> -3.00\n</data>"
               "</edge></graph></graphml>"
        << QStringLiteral("a|0>0=-3");
    // The same prefix is bound twice, to u on the key and to v on the element that uses it. Its
    // counterpart in refuses_data leaves out the second binding.
    QTest::newRow("a prefix declared where it is used")
        << kRoot +
               "<key id='d' xmlns:y='u'/><graph><node id='a'/><y:x xmlns:y='v'/></graph>"
               "</graphml>"
        << QStringLiteral("a|");
}

void TestGraphMl::reads() {
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QVERIFY(WriteBytes(kPath, content));
    // The limits last for one pass and end with the scope, so the next pair starts afresh. The
    // file stays the same, so any difference comes from the partition.
    for (const auto& [workers, partBytes] : kPartings) {
        WorkerPool::ScopedLimits limits(workers, partBytes);
        QCOMPARE(describe(ReadForeignFile(kPath, ForeignFormat::GraphMl)), expected);
    }
}

void TestGraphMl::refuses_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("error");
    // Each arg call replaces the lowest marker left, so the calls must come in the order line,
    // column, reason.
    const QString notXml = QStringLiteral(
        "Die GraphML-Datei ist in Zeile %1, Spalte %2 kein "
        "gültiges XML: %3");
    // Lines and columns count from 1. The root takes 9 characters, the key 25, the graph tag 7 and
    // the node 14, in all 55, so the < of the undeclared element stands in column 56.
    QTest::newRow("a prefix declared only on an element that has ended")
        << QByteArray(
               "<graphml><key id=\"d\" xmlns:y=\"u\"/><graph><node id=\"a\"/><y:x/></graph>"
               "</graphml>")
        << notXml.arg(1).arg(56).arg("das Namensraum-Präfix ist nicht deklariert");
    QByteArray badByte = "<graphml><graph>\n";
    for (int line = 2; line < 30; ++line)
        badByte += "<node id='" + QByteArray::number(line) + "'/>\n";
    badByte += "<node id='\xFF'/></graph></graphml>";
    QTest::newRow("a bad UTF-8 byte on line 30")
        << badByte << notXml.arg(30).arg(11).arg("ungültiges Zeichen oder ungültige Markierung");
    // The second line has 21 characters, 7 for the graph tag and 14 for the node; the error is
    // placed just past them, in column 22.
    QTest::newRow("the file ends early")
        << QByteArray("<graphml>\n<graph><node id='a'/>")
        << notXml.arg(2).arg(22).arg("die Datei endet, bevor alle Elemente geschlossen sind");
    // The column is that of the name after the two characters </, hence 3.
    QTest::newRow("an end tag of another element")
        << QByteArray("<graphml>\n<graph>\n<node id='a'>\n</graph></graphml>")
        << notXml.arg(4).arg(3).arg("das schließende Tag passt nicht zum offenen Element");
    // Reported at the start of the tag, in column 17 after the 16 characters of the two start
    // tags, and not at the & in column 27.
    QTest::newRow("an entity without a declaration")
        << QByteArray("<graphml><graph><node id='&b;'/></graph></graphml>")
        << notXml.arg(1).arg(17).arg("unbekannte Entität");
    // Column 31 is the first letter of the encoding's name, after its opening quote.
    QTest::newRow("an encoding the reader does not know")
        << QByteArray("<?xml version='1.0' encoding='KOI8-R'?><graphml/>")
        << notXml.arg(1).arg(31).arg("unbekannte Zeichenkodierung");
    const QByteArray edges =
        "<graphml><key id='w' for='edge' attr.name='weight' attr.type='double'/><graph>\n"
        "<node id='a'/>\n<edge source='a' target='a'/>\n<edge source='a' target='a'/>\n";
    QTest::newRow("an edge among others names an unknown node")
        << edges +
               "<edge source='a' target='z'/>\n<edge source='a' target='a'/>\n"
               "<edge source='z' target='a'/>\n</graph></graphml>"
        << QStringLiteral("Eine Kante in Zeile 5 nennt den unbekannten Knoten „z“");
    QTest::newRow("the last edge names an unknown node")
        << edges +
               "<edge source='a' target='a'/>\n\n<edge source='a' target='z'/>\n"
               "</graph></graphml>"
        << QStringLiteral("Eine Kante in Zeile 7 nennt den unbekannten Knoten „z“");
    // The key's type is double, so 2.5 is valid there; it is refused because weights are whole
    // numbers.
    QTest::newRow("an edge after others has a fraction")
        << edges +
               "<edge source='a' target='a'><data key='w'>2.5</data></edge>\n"
               "<edge source='a' target='a'/>\n</graph></graphml>"
        << QStringLiteral("'2.5' in der Kante in Zeile 5 ist keine ganze Zahl");
    QTest::newRow("XML broken after a few edges")
        << edges +
               "<edge source='a' target='a'/>\n<edge source='a' target='a'></edg>\n"
               "<edge source='a' target='a'/>\n</graph></graphml>"
        << notXml.arg(6).arg(31).arg("das schließende Tag passt nicht zum offenen Element");
    QTest::newRow("a node within an edge, and again after it")
        << kRoot +
               "<graph><node id='a'/>\n<edge source='a' target='a'/>\n<edge source='a' "
               "target='a'><data key='d'><node id='x'/></data></edge>\n<edge source='a' "
               "target='a'/>\n<node id='x'/></graph></graphml>"
        << QStringLiteral("Der Knoten „x“ in Zeile 5 ist schon vorher definiert");
    QTest::newRow("a DTD without entities")
        << QByteArray("<?xml version='1.0'?>\n\n<!DOCTYPE graphml SYSTEM 'x.dtd'><graphml/>")
        << QStringLiteral(
               "Die GraphML-Datei enthält in Zeile 3 eine DTD oder Entität; "
               "beides wird nicht gelesen");
}

void TestGraphMl::refuses() {
    QFETCH(QByteArray, content);
    QFETCH(QString, error);
    QVERIFY(WriteBytes(kPath, content));
    for (const auto& [workers, partBytes] : kPartings) {
        WorkerPool::ScopedLimits limits(workers, partBytes);
        // The whole message is compared, so line, column and wording have to be the same however
        // the edges are split.
        QCOMPARE(errorOf([] { ReadForeignFile(kPath, ForeignFormat::GraphMl); }), error);
    }
}

// Files as igraph's write_graphml and networkx's write_graphml write them, with
// their defaults: igraph names the nodes n0, n1, … and keeps the names in the
// attribute "name"; networkx writes a float weight as "5.0" under a key of its own.
void TestGraphMl::readsFilesOfOtherTools_data() {
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("expected");
    // The ampersand in the third name must come back as a plain character, and each edge fills one
    // direction.
    QTest::newRow("igraph, directed, names")
        << "igraph_names.graphml" << QStringLiteral("Köln,Zoë,a & b|0>1=5 1>2=-3 2>0=25 2>2=7");
    // Each of the two edges appears in both directions, and their weights come from two separate
    // keys.
    QTest::newRow("networkx, undirected, two weight types")
        << "networkx_undirected.graphml" << QStringLiteral("Köln,Zoë,Ex|0>1=5 1>0=5 1>2=-3 2>1=-3");
}

void TestGraphMl::readsFilesOfOtherTools() {
    QFETCH(QString, fixture);
    QFETCH(QString, expected);
    // KANTREL_TEST_DATA must expand to a string literal, because it is joined to the slash at
    // compile time. These files are read once, under the default limits.
    QCOMPARE(describe(ReadForeignFile(QStringLiteral(KANTREL_TEST_DATA "/") + fixture,
                                      ForeignFormat::GraphMl)),
             expected);
}

// Only the names the nodes keep count, each once.
void TestGraphMl::namesOutsideTheCodePageAreCounted() {
    // The literal is split before the d because d is a hex digit and would otherwise be taken into
    // the escape of the byte B3.
    QVERIFY(WriteBytes(kPath, kRoot + "<key id='l' for='node' attr.name='label'/><graph>"
                                      "<node id='a'><data key='l'>\xC5\x81\xC3\xB3"
                                      "d\xC5\xBA</data></node>"
                                      "<node id='Plze\xC5\x88'><data key='l'>ok</data></node>"
                                      "<node id='\xC5\x81\xC5\x81'/></graph></graphml>"));
    for (const auto& [workers, partBytes] : kPartings) {
        WorkerPool::ScopedLimits limits(workers, partBytes);
        const ForeignGraph graph = ReadForeignFile(kPath, ForeignFormat::GraphMl);
        // Ł and ź have no place in Windows-1252 and become question marks, while ó stays. Plzeň
        // does not count because that node keeps its label ok, and ŁŁ counts as one changed name
        // despite its two characters, which makes 2.
        QCOMPARE(describe(graph), QStringLiteral("?ód?,ok,??|"));
        QCOMPARE(graph.notes.changedNames, 2);
        QCOMPARE(graph.notes.firstChanged, QStringLiteral("Łódź"));
        QCOMPARE(graph.notes.firstChangedAs, QStringLiteral("?ód?"));
    }
}

void TestGraphMl::symmetricMatrixIsUndirected_data() {
    QTest::addColumn<int>("n");
    // With 1 node there is no pair off the diagonal, so it is the case that stays undirected in
    // the second half of the test.
    for (const int n : {1, 2, 17, 300}) QTest::addRow("%d nodes", n) << n;
}

// One edge per pair, and the same matrix when read back.
void TestGraphMl::symmetricMatrixIsUndirected() {
    QFETCH(int, n);
    const WeightMatrix weights = symmetricWeights(n);
    // Counts the non-zero cells on and above the diagonal, so a loop counts once and a mirrored
    // pair once.
    int pairs = 0;
    for (int r = 0; r < n; ++r)
        for (int c = r; c < n; ++c) pairs += weights.row(r)[c] != 0;
    WriteForeignFile(kPath, ForeignFormat::GraphMl, weights, DefaultNames(n));
    const QByteArray file = ReadBytes(kPath);
    QVERIFY(file.contains("edgedefault=\"undirected\""));
    // The space after <edge makes the match a start tag with attributes, so closing tags are not
    // counted.
    QCOMPARE(int(file.count("<edge ")), pairs);
    const ForeignGraph back = ReadForeignFile(kPath, ForeignFormat::GraphMl);
    QVERIFY(back.weights == weights);

    // One weight off the mirror makes every edge directed again.
    WeightMatrix directed = symmetricWeights(n);
    directed.row(n - 1)[0] = directed.row(0)[n - 1] == 5 ? 6 : 5;
    WriteForeignFile(kPath, ForeignFormat::GraphMl, directed, DefaultNames(n));
    // The opening quote in the search text keeps it from matching "undirected". With n = 1 the
    // changed cell is its own mirror, the matrix is still symmetric, and the text must be absent.
    QCOMPARE(ReadBytes(kPath).contains("edgedefault=\"directed\""), n > 1);
    QVERIFY(ReadForeignFile(kPath, ForeignFormat::GraphMl).weights == directed);
}

void TestGraphMl::symmetricDot() {
    WeightMatrix weights = WeightMatrix::zeroed(2);
    weights.row(0)[0] = 1;
    // One pair with -5 in both cells, one loop, and a zero at B's own cell: the file must hold two
    // edges, the pair written once with -- and the zero left out.
    weights.row(0)[1] = weights.row(1)[0] = -5;
    WriteForeignFile(QStringLiteral("Data/g.dot"), ForeignFormat::Dot, weights, {"A", "B"});
    QCOMPARE(ReadBytes(QStringLiteral("Data/g.dot")),
             QByteArray("graph G {\n  n0 [label=\"A\"];\n  n1 [label=\"B\"];\n"
                        "  n0 -- n0 [label=\"1\"];\n  n0 -- n1 [label=\"-5\"];\n}\n"));
}

// Runs the tests under a QCoreApplication, so no display is needed. The class with Q_OBJECT is
// defined in a .cpp file, which is why its moc output is included below.
QTEST_GUILESS_MAIN(TestGraphMl)
#include "tst_graphml.moc"
