/*
 * Checks that a graph read into a sparse graph ends up the same as one read into a matrix, down to
 * the bytes of a converted file. Two tests draw edges from a seeded generator, hand them to the
 * code under test and store them one after another in a plain matrix, which then gives the
 * expected result. The two others read files both ways and repeat this under several limits on
 * workers and chunk size. Output files go below Data in a scratch directory renewed before every
 * test row; the paths are relative, so the tests need it as working directory.
 */
#include <QDir>
#include <QFile>
#include <QTest>
#include <random>

#include "FileBytes.h"
#include "ScratchDirectory.h"
#include "document/WorkerPool.h"
#include "exchange/Conversion.h"
#include "exchange/EdgeCollector.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "exchange/SparseGraph.h"

// A conversion goes through a sparse graph instead of the matrix wherever the
// input can be read into one (every format but the exchange file's matrix body):
// the same graph, the same messages and the same bytes written, in every format.
class TestEdgeConversion : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void sparseGraphHoldsWhatTheMatrixHolds_data();
    void sparseGraphHoldsWhatTheMatrixHolds();
    void collectorKeepsTheLaterEdge_data();
    void collectorKeepsTheLaterEdge();
    void writesTheBytesOfTheMatrixPath_data();
    void writesTheBytesOfTheMatrixPath();
    void csvMatrixTakesTheMatrixOnceDense_data();
    void csvMatrixTakesTheMatrixOnceDense();

private:
    std::unique_ptr<ScratchDirectory> dir;
};

namespace {

// The machine's workers, one row by row, and chunks of one record or a few bytes
// on several workers: every path of the readers that run on the pool.
constexpr std::pair<int, std::size_t> kChunkings[] = {{64, 0}, {1, 0}, {3, 1}, {2, 7}};

// Whether the fixture is read into a sparse graph: GraphML, both CSV formats, the
// exchange file with the list body (any line 1 whose fourth character is not "M").
bool readsSparse(const QString& path) {
    if (path.endsWith(QLatin1String(".graphml")) || path.endsWith(QLatin1String(".csv")))
        return true;
    if (!path.endsWith(QLatin1String(".txt"))) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    // The two headers differ at index 3: "ID:MATX;" has an M there, "ID:LIST;" an L. A first line
    // of fewer than four bytes counts as a list body, and the size test has to come first to keep
    // the index in range.
    const QByteArray first = file.readLine();
    return first.size() < 4 || first[3] != 'M';
}

}  // namespace

void TestEdgeConversion::init() {
    QVERIFY(RenewScratchDirectory(dir));
}

void TestEdgeConversion::cleanup() {
    dir.reset();
}

void TestEdgeConversion::sparseGraphHoldsWhatTheMatrixHolds_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("weights");  // from 0 to weights - 1
    QTest::addColumn<bool>("mirrored");
    QTest::addColumn<bool>("lastUnmirrored");  // one edge more, 1 to 2, without its mirror
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("no edge") << 3 << 0 << 2 << false << false << 1u;
    // With one node, random() % 1 is 0, so all five edges are the loop from 0 to 0 and the last
    // weight drawn must stay.
    QTest::newRow("one node, its loop overwritten") << 1 << 5 << 3 << false << false << 2u;
    // 200 edges fall on 25 cells with weights 0 to 2, so a later zero often has to wipe out an
    // earlier weight.
    QTest::newRow("many repeats, many zeros") << 5 << 200 << 3 << false << false << 3u;
    QTest::newRow("each edge with its mirror") << 6 << 100 << 4 << true << false << 4u;
    // The extra edge weighs 99, while drawn weights stop at 3, so the cells 1 to 2 and 2 to 1 must
    // differ and the graph cannot be symmetric.
    QTest::newRow("mirrored but for the last") << 6 << 100 << 4 << true << true << 5u;
    QTest::newRow("sparse rows") << 300 << 500 << 1000 << false << false << 6u;
}

void TestEdgeConversion::sparseGraphHoldsWhatTheMatrixHolds() {
    QFETCH(int, n);
    QFETCH(int, edges);
    QFETCH(int, weights);
    QFETCH(bool, mirrored);
    QFETCH(bool, lastUnmirrored);
    QFETCH(unsigned, seed);
    std::mt19937 random(seed);
    std::vector<SparseEdge> list;
    WeightMatrix expected = WeightMatrix::zeroed(n);
    // Keeps the two sides in step: the list keeps repeats in the order drawn, while the matrix
    // cell holds just the latest weight. fromEdges has to settle the repeats the same way.
    const auto store = [&](int s, int t, int32_t w) {
        list.push_back({uint16_t(s), uint16_t(t), w});
        expected.row(s)[t] = w;
    };
    for (int k = 0; k < edges; ++k) {
        const int s = int(random() % unsigned(n)), t = int(random() % unsigned(n));
        const auto w = int32_t(random() % unsigned(weights));
        store(s, t, w);
        if (mirrored) store(t, s, w);
    }
    if (lastUnmirrored) store(1, 2, 99);
    const SparseGraph graph = SparseGraph::fromEdges(n, list);
    QVERIFY(graph.toMatrix() == expected);
    QCOMPARE(graph.isSymmetric(), IsSymmetric(expected));
    // The writers' walk from a column on lists the same weights either way.
    const auto listed = [n](const WeightRows& rows) {
        // Starting at column r / 2 covers walks from the first column (rows 0 and 1) and from
        // inside a row, such as column 149 in row 299. The order of the tuples counts in the
        // comparison.
        std::vector<std::tuple<int, int, int32_t>> all;
        for (int r = 0; r < n; ++r)
            rows.forEach(r, r / 2, [&](int c, int32_t w) { all.emplace_back(r, c, w); });
        return all;
    };
    QCOMPARE(listed(graph), listed(expected));
}

Q_DECLARE_METATYPE(GraphStorage)

void TestEdgeConversion::collectorKeepsTheLaterEdge_data() {
    QTest::addColumn<GraphStorage>("storage");
    QTest::addColumn<int>("ids");
    QTest::addColumn<int>("n");  // id i is node i % n
    QTest::addColumn<int>("edges");
    QTest::addColumn<int>("mostWaiting");
    QTest::addColumn<int>("batch");  // edges given at once
    const GraphStorage dense = GraphStorage::Dense, sparse = GraphStorage::Sparse;
    QTest::newRow("matrix, spilled") << dense << 6 << 6 << 300 << 7 << 1;
    QTest::newRow("edges, all waiting") << sparse << 6 << 6 << 300 << 1000 << 1;
    QTest::newRow("edges, thinned out") << sparse << 6 << 6 << 300 << 7 << 1;
    QTest::newRow("edges, thinned out from one") << sparse << 3 << 3 << 50 << 1 << 1;
    // Two ids for each node, as "1" and "01" in an edge list: the file order
    // between them decides, across every thinning out.
    QTest::newRow("edges, two ids a node, thinned out") << sparse << 8 << 4 << 300 << 5 << 1;
    // Batches that run past the room left, once or many times over.
    QTest::newRow("matrix, spilled, in batches") << dense << 6 << 6 << 300 << 7 << 5;
    QTest::newRow("matrix, spilled, in long batches") << dense << 6 << 6 << 300 << 7 << 40;
    QTest::newRow("edges, thinned out, in batches") << sparse << 8 << 4 << 300 << 5 << 3;
    QTest::newRow("edges, thinned out, in long batches") << sparse << 8 << 4 << 300 << 5 << 64;
}

void TestEdgeConversion::collectorKeepsTheLaterEdge() {
    QFETCH(GraphStorage, storage);
    QFETCH(int, ids);
    QFETCH(int, n);
    QFETCH(int, edges);
    QFETCH(int, mostWaiting);
    QFETCH(int, batch);
    // The seed leaves out storage and batch size: the three rows with the matrix all use 6007 and
    // so get the same edges, one at a time, by fives and by forties.
    std::mt19937 random(unsigned(ids * 1000 + mostWaiting));
    EdgeCollector collector(storage, std::size_t(mostWaiting));
    std::vector<int> position;
    for (int i = 0; i < ids; ++i) {
        // The edges below use the loop numbers as ids, which holds only if intern numbers new
        // texts from 0 upwards in order. With 8 ids and 4 nodes, ids 1 and 5 both become node 1.
        QCOMPARE(collector.intern(std::to_string(i), 1), i);
        position.push_back(i % n);
    }
    WeightMatrix expected = WeightMatrix::zeroed(n);
    std::vector<SparseEdge> given;
    for (int k = 0; k < edges; ++k) {
        const int s = int(random() % unsigned(ids)), t = int(random() % unsigned(ids));
        const auto w = int32_t(random() % 3);
        if (batch == 1) {
            collector.add(s, t, w);
        } else {
            given.push_back({uint16_t(s), uint16_t(t), w});
            // The last edge sends off an incomplete batch: 300 edges in batches of 64 make four
            // full ones and one of 44, which would otherwise be missing from the collector.
            if (int(given.size()) == batch || k + 1 == edges) {
                collector.add(given.data(), given.size());
                given.clear();
            }
        }
        // Filled by node rather than by id, so that edges of two ids of one node meet in one cell
        // and the later one in the order given wins.
        expected.row(position[std::size_t(s)])[position[std::size_t(t)]] = w;
    }
    if (storage == GraphStorage::Dense)
        QVERIFY(collector.build(n, position) == expected);
    else
        QVERIFY(collector.buildSparse(n, position).toMatrix() == expected);
}

void TestEdgeConversion::writesTheBytesOfTheMatrixPath_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("extension");
    QTest::addColumn<bool>("listBody");
    QTest::addColumn<bool>("edgeList");
    const QDir data(QStringLiteral(KANTREL_TEST_DATA));
    const QStringList fixtures =
        data.entryList({"*.txt", "*.csv", "*.graphml"}, QDir::Files, QDir::Name);
    // The extension alone does not settle the output: listBody picks between the two txt bodies
    // and edgeList between the two CSV forms.
    struct Output {
        const char* name;
        const char* extension;
        bool listBody, edgeList;
    };
    const Output outputs[] = {
        {"edge list", "csv", false, true},    {"GraphML", "graphml", false, false},
        {"DOT", "dot", false, false},         {"list body", "txt", true, false},
        {"matrix body", "txt", false, false}, {"CSV matrix", "csv", false, false}};
    for (const QString& fixture : fixtures) {
        // Whether the import succeeds plays no part here; for a fixture that cannot be imported
        // the test compares the errors instead.
        if (!readsSparse(data.filePath(fixture))) continue;
        for (const Output& output : outputs)
            QTest::addRow("%s to %s", qPrintable(fixture), output.name)
                << fixture << QString::fromLatin1(output.extension) << output.listBody
                << output.edgeList;
    }
}

void TestEdgeConversion::writesTheBytesOfTheMatrixPath() {
    QFETCH(QString, input);
    QFETCH(QString, extension);
    QFETCH(bool, listBody);
    QFETCH(bool, edgeList);
    const QString in = QStringLiteral(KANTREL_TEST_DATA "/") + input;
    const QString throughMatrix = "Data/matrix." + extension;
    const QString throughEdges = "Data/edges." + extension;
    for (const auto& [workers, chunkBytes] : kChunkings) {
        WorkerPool::ScopedLimits limits(workers, chunkBytes);
        ReadGraph dense;
        const ConversionResult read = ReadGraphFile(in, dense);
        ReadGraph sparse;
        const ConversionResult readSparse = ReadGraphFile(in, sparse, GraphStorage::Sparse);
        QCOMPARE(readSparse.status, read.status);
        QCOMPARE(readSparse.error, read.error);
        const ConversionResult converted = ConvertFiles(in, throughEdges, {listBody, edgeList});
        QCOMPARE(converted.status, read.status);
        // A failed import has to fail the same way through the conversion and leave no output file
        // behind.
        if (read.status != 0) {
            QCOMPARE(converted.error, read.error);
            QVERIFY(!QFile::exists(throughEdges));
            continue;
        }
        // On success the error field carries the import notes, joined by blanks, so they have to
        // match the notes of the matrix read.
        QCOMPARE(converted.error, ImportNoteTexts(dense.notes).join(u' '));
        // A CSV matrix dense enough goes into the matrix after all.
        if (sparse.storage == GraphStorage::Dense && in.endsWith(QLatin1String(".csv")) &&
            CsvFormatOf(in) == ForeignFormat::CsvMatrix)
            QVERIFY(sparse.weights == dense.weights);
        else
            QVERIFY(sparse.storage == GraphStorage::Sparse &&
                    sparse.edges.toMatrix() == dense.weights);
        QCOMPARE(sparse.names, dense.names);
        if (extension == QLatin1String("txt"))
            WriteExchangeFile(throughMatrix,
                              listBody ? BodyFormat::SparseList : BodyFormat::FullMatrix,
                              dense.weights, dense.names);
        else
            WriteForeignFile(throughMatrix,
                             edgeList ? ForeignFormat::CsvEdges
                                      : *FormatOfExtension(throughMatrix, std::nullopt, false),
                             dense.weights, dense.names);
        QCOMPARE(ReadBytes(throughEdges), ReadBytes(throughMatrix));
    }
}

void TestEdgeConversion::csvMatrixTakesTheMatrixOnceDense_data() {
    QTest::addColumn<int>("weighted");  // of the 64 cells, the first ones row by row
    QTest::addColumn<bool>("sparse");
    QTest::newRow("none") << 0 << true;
    // The limit lies at a quarter: 16 of the 64 cells still give a sparse graph, 17 no longer do.
    QTest::newRow("a quarter of the cells") << 16 << true;
    QTest::newRow("one more") << 17 << false;
    QTest::newRow("every cell") << 64 << false;
}

void TestEdgeConversion::csvMatrixTakesTheMatrixOnceDense() {
    QFETCH(int, weighted);
    QFETCH(bool, sparse);
    constexpr int n = 8;
    QByteArray text;
    for (int c = 0; c < n; ++c) text += ";K" + QByteArray::number(c + 1);
    text += '\n';
    for (int r = 0; r < n; ++r) {
        text += "K" + QByteArray::number(r + 1);
        // Cell r * n + c weighs one more than its number while that number is below weighted. With
        // 17, row 2 starts with a 17 in column 0 and has zeros after it.
        for (int c = 0; c < n; ++c)
            text += ';' + QByteArray::number(r * n + c < weighted ? r * n + c + 1 : 0);
        text += '\n';
    }
    const QString path = QStringLiteral("Data/dense.csv");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(text) == text.size());
    file.close();
    for (const auto& [workers, chunkBytes] : kChunkings) {
        WorkerPool::ScopedLimits limits(workers, chunkBytes);
        ReadGraph matrix;
        QCOMPARE(ReadGraphFile(path, matrix).status, 0);
        ReadGraph graph;
        QCOMPARE(ReadGraphFile(path, graph, GraphStorage::Sparse).status, 0);
        // The choice between the two storages must come out the same however the rows are split
        // among workers.
        QCOMPARE(graph.storage == GraphStorage::Sparse, sparse);
        QVERIFY(sparse ? graph.edges.toMatrix() == matrix.weights
                       : graph.weights == matrix.weights);
        QCOMPARE(graph.names, matrix.names);
    }
}

QTEST_GUILESS_MAIN(TestEdgeConversion)
#include "tst_edgeconversion.moc"
