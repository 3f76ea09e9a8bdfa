/*
 * Tests the graph analysis against two kinds of expected results: answers that a Python script
 * with networkx gives for random graphs, and fixed values for small graphs written out by hand.
 * For the random ones a seed yields a list of edges, which becomes a graph for the program and
 * JSON for the script, so that both work on the same input. Further tests take the graph from grid
 * cells, in one go or in slices with edits in between, and check cancelling, independence from the
 * number of threads, and the texts written for paths and tables.
 */
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <numeric>
#include <random>
#include <set>

#include "analysis/AnalysisGraph.h"
#include "analysis/AnalysisGraphTaker.h"
#include "analysis/Centrality.h"
#include "analysis/Connectivity.h"
#include "analysis/NodeTable.h"
#include "analysis/Orderings.h"
#include "analysis/Paths.h"
#include "document/IntegerCells.h"
#include "document/WorkerPool.h"

// The analysis of the graph against networkx, the test dependency, as the oracle:
// random graphs, directed and symmetric, with and without negative weights.
class TestAnalysis : public QObject {
    Q_OBJECT
private slots:
    void agreesWithNetworkx_data();
    void agreesWithNetworkx();
    void graphOfTheGridCells();
    void graphTakenInSlices_data();
    void graphTakenInSlices();
    void pathTexts_data();
    void pathTexts();
    void orderings_data();
    void orderings();
    void communities_data();
    void communities();
    void bandwidthOfAScrambledBand();
    void cancelledComputationsStop();
    void sameMeasuresOnOneThreadAndOnAll();
    void sameCommunitiesOnAnyNumberOfThreads_data();
    void sameCommunitiesOnAnyNumberOfThreads();
    void tableAsText();
};

namespace {

// One directed edge. Nodes count from 0 here, while the names and texts shown to the user count
// from 1. An edge with equal ends is a loop.
struct Weight {
    int from;
    int to;
    int32_t weight;
};

// Builds the graph through a full matrix stored row by row: with n = 4 the edge from 2 to 3 lies
// at 2 * 4 + 3 = 11. A cell left at 0 is no edge, and of two entries for the same pair the later
// one wins.
AnalysisGraph graphOf(int n, const std::vector<Weight>& edges) {
    std::vector<int32_t> cells(std::size_t(n) * std::size_t(n), 0);
    for (const Weight& e : edges)
        cells[std::size_t(e.from) * std::size_t(n) + std::size_t(e.to)] = e.weight;
    std::vector<QString> names;
    for (int v = 0; v < n; ++v) names.push_back(QStringLiteral("K%1").arg(v + 1));
    return AnalysisGraphOf(n, cells.data(), std::move(names));
}

// How the weights of a random graph are chosen.
enum class Kind {
    Positive,           // 1 to 100
    Symmetric,          // 1 to 100, the same both ways
    NoNegativeCycle,    // positive weights shifted by node potentials: some negative
    NegativeCycles,     // -10 to 30
    SymmetricNegative,  // -5 to 50, the same both ways
    Extremes,           // loops and the 32-bit extremes
};

// The same seed gives the same graph, as long as the order of the random draws stays as it is. One
// more draw, even for a single kind, shifts every draw after it.
std::vector<Weight> randomWeights(int n, double density, Kind kind, quint32 seed) {
    QRandomGenerator random(seed);
    std::vector<int> potential(static_cast<std::size_t>(n));
    for (int& p : potential) p = random.bounded(0, 60);
    std::map<std::pair<int, int>, int32_t> cells;
    for (int r = 0; r < n; ++r)
        for (int c = 0; c < n; ++c) {
            // The generator gives values from 0 up to but not including 1, so a density of 1.0
            // skips no cell and 0.0 skips every one.
            if (random.generateDouble() >= density) continue;
            const bool symmetric = kind == Kind::Symmetric || kind == Kind::SymmetricNegative;
            // The upper half and the diagonal decide for both directions; the mirrored cell is
            // written together with its partner below.
            if (symmetric && c < r) continue;
            int32_t w = 0;
            switch (kind) {
                case Kind::Positive:
                case Kind::Symmetric:
                    w = random.bounded(1, 101);
                    break;
                case Kind::NoNegativeCycle:
                    if (r == c) continue;
                    // Around a cycle the potentials cancel out, leaving the sum of the drawn
                    // parts, each at least 1, so no cycle is negative. With potentials 10 and 50
                    // and 5 drawn both ways, the edges weigh 5 + 10 - 50 = -35 and 5 + 50 - 10 =
                    // 45, together 10.
                    w = random.bounded(1, 40) + potential[std::size_t(r)] -
                        potential[std::size_t(c)];
                    // A weight of 0 would mean no edge, so the drawn part is replaced by 1, which
                    // still keeps cycles positive. Had 5 been drawn against a difference of -5,
                    // the weight becomes 1 - 5 = -4.
                    if (w == 0) w = 1 + potential[std::size_t(r)] - potential[std::size_t(c)];
                    // The drawn part was 1 already, so the edge is left out.
                    if (w == 0) continue;
                    break;
                case Kind::NegativeCycles:
                    if (r == c) continue;
                    w = random.bounded(-10, 31);
                    break;
                case Kind::SymmetricNegative:
                    if (r == c) continue;
                    w = random.bounded(-5, 51);
                    break;
                case Kind::Extremes: {
                    // INT32_MIN + 1 is the negative of INT32_MAX, so its magnitude still fits 32
                    // bits. With five values for many edges, equal weights and equal path lengths
                    // are common. Loops are not skipped for this kind.
                    const int32_t pick[] = {INT32_MAX, INT32_MIN + 1, 1, 7, 1000000};
                    w = pick[random.bounded(5)];
                    break;
                }
            }
            // The ranges that reach below zero can also draw 0, which would not count as an edge.
            if (w == 0) w = 1;
            cells[{r, c}] = w;
            if (symmetric) cells[{c, r}] = w;
        }
    // The map is ordered by row and then column, so the list comes out sorted and holds each pair
    // once.
    std::vector<Weight> edges;
    for (const auto& [at, w] : cells) edges.push_back({at.first, at.second, w});
    return edges;
}

// Sends the graph, the pairs to find paths for and the program's own communities to the script as
// one JSON object, and waits for one object in reply. Failures end the whole run with qFatal,
// because the QTest macros return without a value and cannot be used in a function that returns
// one.
QJsonObject oracle(int n, const std::vector<Weight>& edges,
                   const std::vector<std::pair<int, int>>& paths,
                   const std::vector<int>& communities) {
    QJsonArray edgeArray, pathArray, communityArray;
    for (const Weight& e : edges) edgeArray.append(QJsonArray{e.from, e.to, e.weight});
    for (const auto& [s, t] : paths) pathArray.append(QJsonArray{s, t});
    for (int c : communities) communityArray.append(c);
    QProcess python;
    python.start(QStringLiteral(KANTREL_PYTHON),
                 {QStringLiteral(KANTREL_TEST_SCRIPTS "/analysis_oracle.py")});
    python.write(QJsonDocument(QJsonObject{{QStringLiteral("n"), n},
                                           {QStringLiteral("edges"), edgeArray},
                                           {QStringLiteral("paths"), pathArray},
                                           {QStringLiteral("communities"), communityArray}})
                     .toJson(QJsonDocument::Compact));
    // Closing the channel marks the end of the input; a script that reads its input to the end
    // would otherwise wait until the time runs out.
    python.closeWriteChannel();
    // The limit is in milliseconds, four minutes for one graph.
    if (!python.waitForFinished(240000)) qFatal("networkx took too long");
    const QByteArray errors = python.readAllStandardError();
    if (python.exitCode() != 0) qFatal("networkx failed: %s", errors.constData());
    // Output that is not JSON yields an empty object. The test then fails at its first comparison,
    // as the list of in-degrees is empty while each graph has at least one node.
    return QJsonDocument::fromJson(python.readAllStandardOutput()).object();
}

// A missing key or a value that is no array gives an empty list, so an answer left out shows up as
// a difference in size.
std::vector<int> ints(const QJsonValue& value) {
    std::vector<int> result;
    for (const QJsonValue& v : value.toArray()) result.push_back(v.toInt());
    return result;
}

std::vector<double> doubles(const QJsonValue& value) {
    std::vector<double> result;
    for (const QJsonValue& v : value.toArray()) result.push_back(v.toDouble());
    return result;
}

// A partition as the sorted lists of its members, and the numbering's rule: numbers
// from 1 in the order of each part's smallest node.
std::set<std::vector<int>> partition(const std::vector<int>& of) {
    std::map<int, std::vector<int>> parts;
    int highest = 0;
    for (int v = 0; v < int(of.size()); ++v) {
        if (of[std::size_t(v)] > highest) {
            // A number not met before may be higher by exactly one. The list 1, 2, 1, 3 passes and
            // gives the parts {0, 2}, {1} and {3}; the list 1, 3 stops at node 1.
            if (of[std::size_t(v)] != highest + 1) qFatal("numbered out of order at node %d", v);
            highest = of[std::size_t(v)];
        }
        parts[of[std::size_t(v)]].push_back(v);
    }
    // The numbers are dropped here, so two partitions are equal when their parts have the same
    // members, whatever each side calls them.
    std::set<std::vector<int>> result;
    for (auto& [number, nodes] : parts) result.insert(nodes);
    return result;
}

// The order of the lists does not matter, but each list must come with its nodes ascending, since
// the lists themselves are compared element by element.
std::set<std::vector<int>> partition(const QJsonValue& lists) {
    std::set<std::vector<int>> result;
    for (const QJsonValue& list : lists.toArray()) result.insert(ints(list));
    return result;
}

// Equal to about nine digits, or closer than 1e-15. The second condition is for values around
// zero: 0 and 1e-16 differ by far more than the relative limit of 1e-25, yet count as equal.
bool near(double a, double b) {
    return std::abs(a - b) <= 1e-9 * std::max(std::abs(a), std::abs(b)) || std::abs(a - b) < 1e-15;
}

void compareMeasure(const char* what, const std::vector<double>& ours,
                    const std::vector<double>& theirs) {
    // Must come first, because the loop indexes both lists by the size of ours. A failure here or
    // below leaves this helper, and the calling test goes on with its next statement while already
    // marked as failed.
    QCOMPARE(ours.size(), theirs.size());
    for (std::size_t v = 0; v < ours.size(); ++v)
        if (!near(ours[v], theirs[v]))
            QFAIL(qPrintable(QStringLiteral("%1 of node %2: %3, networkx %4")
                                 .arg(QString::fromUtf8(what))
                                 .arg(v)
                                 .arg(ours[v], 0, 'g', 17)
                                 .arg(theirs[v], 0, 'g', 17)));
}

// The path leads from `from` to `to` along edges of the graph, its steps and length
// as the graph's weights give them.
void checkPath(const AnalysisGraph& graph, const PathResult& path, int from, int to,
               PathLengths lengths) {
    // Needs at least one node in the path, so it is called for paths that were found, not for the
    // other kinds.
    QCOMPARE(path.nodes.front(), from);
    QCOMPARE(path.nodes.back(), to);
    // A path from a node to itself has one node and no step.
    QCOMPARE(path.steps.size() + 1, path.nodes.size());
    // Summed in 64 bits: two steps of INT32_MAX already make 4294967294.
    int64_t length = 0;
    for (std::size_t i = 0; i < path.steps.size(); ++i) {
        // The steps hold the weights of the edges even when the search counts edges; the way of
        // counting changes the length alone.
        QCOMPARE(graph.weight(path.nodes[i], path.nodes[i + 1]), path.steps[i]);
        QVERIFY(path.steps[i] != 0);
        length += lengths == PathLengths::Steps ? 1 : path.steps[i];
    }
    QCOMPARE(path.length, length);
}

}  // namespace

void TestAnalysis::agreesWithNetworkx_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<double>("density");
    QTest::addColumn<int>("kind");
    QTest::addColumn<quint32>("seed");

    // With density 1.0 the one possible cell is filled, so this node has a loop.
    QTest::newRow("one node") << 1 << 1.0 << int(Kind::Positive) << 1u;
    QTest::newRow("two nodes, no edge") << 2 << 0.0 << int(Kind::Positive) << 1u;
    QTest::newRow("sparse, directed, many components") << 60 << 0.02 << int(Kind::Positive) << 2u;
    QTest::newRow("directed, 300 nodes") << 300 << 0.02 << int(Kind::Positive) << 3u;
    QTest::newRow("dense, directed, equal lengths tie") << 40 << 0.3 << int(Kind::Extremes) << 4u;
    QTest::newRow("symmetric") << 150 << 0.04 << int(Kind::Symmetric) << 5u;
    QTest::newRow("symmetric, 300 nodes") << 300 << 0.01 << int(Kind::Symmetric) << 6u;
    QTest::newRow("negative weights, no negative cycle")
        << 120 << 0.04 << int(Kind::NoNegativeCycle) << 7u;
    QTest::newRow("negative cycles") << 80 << 0.03 << int(Kind::NegativeCycles) << 8u;
    QTest::newRow("negative cycles, sparse") << 200 << 0.007 << int(Kind::NegativeCycles) << 9u;
    QTest::newRow("symmetric with negative weights")
        << 100 << 0.03 << int(Kind::SymmetricNegative) << 10u;
    QTest::newRow("loops and the extremes of 32 bits") << 30 << 0.2 << int(Kind::Extremes) << 11u;
}

void TestAnalysis::agreesWithNetworkx() {
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
    // ThreadSanitizer's runtime fails on the clone() with which Qt starts a process.
    QSKIP("networkx runs in a process of its own");
#endif
#endif
    QFETCH(int, nodes);
    QFETCH(double, density);
    QFETCH(int, kind);
    QFETCH(quint32, seed);
    const std::vector<Weight> edges = randomWeights(nodes, density, Kind(kind), seed);
    const AnalysisGraph graph = graphOf(nodes, edges);
    QRandomGenerator random(seed);
    // The first pair asks for the way from a node to itself. With one node the second pair is the
    // same as the first.
    std::vector<std::pair<int, int>> paths{{0, 0}, {0, nodes - 1}};
    for (int i = 0; i < 30; ++i) paths.push_back({random.bounded(nodes), random.bounded(nodes)});

    NodeTable table = CheapNodeTable(graph);
    AddMeasures(table, graph);
    // The communities go along to the script, so the measures must have been added before this
    // call.
    const QJsonObject expected = oracle(nodes, edges, paths, table.community);

    QCOMPARE(table.inDegree, ints(expected[u"in_degree"]));
    QCOMPARE(table.outDegree, ints(expected[u"out_degree"]));
    for (int v = 0; v < nodes; ++v) {
        // JSON numbers arrive as doubles. The sums stay exact in them: 40 weights of 32 bits come
        // to less than 1e11, far below the 2^53 up to which a double holds whole numbers.
        QCOMPARE(double(table.inStrength[std::size_t(v)]), expected[u"in_strength"][v].toDouble());
        QCOMPARE(double(table.outStrength[std::size_t(v)]),
                 expected[u"out_strength"][v].toDouble());
    }
    // Besides comparing the members, the partition of the program's numbers also checks the order
    // in which they were given out.
    QCOMPARE(partition(table.component), partition(expected[u"weak"]));
    QCOMPARE(partition(table.strongComponent), partition(expected[u"strong"]));

    for (std::size_t i = 0; i < paths.size(); ++i) {
        const auto [from, to] = paths[i];
        for (const PathLengths lengths : {PathLengths::Weights, PathLengths::Steps}) {
            // The answers stand in the order in which the pairs were sent, so the index of the
            // pair finds its answer.
            const QJsonObject want = (lengths == PathLengths::Weights ? expected[u"weighted_paths"]
                                                                      : expected[u"step_paths"])
                                         .toArray()[qsizetype(i)]
                                         .toObject();
            const PathResult path = ShortestPath(graph, from, to, lengths);
            const QString kindWanted = want[u"kind"].toString();
            const QString where = QStringLiteral("%1 -> %2").arg(from).arg(to);
            if (kindWanted == u"none") {
                QVERIFY2(path.kind == PathResult::Kind::None, qPrintable(where));
            } else if (kindWanted == u"found") {
                QVERIFY2(path.kind == PathResult::Kind::Found, qPrintable(where));
                checkPath(graph, path, from, to, lengths);
                // Just the length is compared with networkx, not the nodes, since several paths
                // can be equally short. That the nodes form a path of this length is checked by
                // checkPath.
                QCOMPARE(double(path.length), want[u"length"].toDouble());
            } else {
                QVERIFY2(path.kind == PathResult::Kind::NegativeCycle, qPrintable(where));
                // A cycle of the graph, of negative length, on the way between the two.
                const std::vector<int> between = ints(want[u"between"]);
                int64_t length = 0;
                for (std::size_t k = 0; k < path.cycle.size(); ++k) {
                    const int v = path.cycle[k];
                    // The binary search needs the nodes from the script in ascending order.
                    QVERIFY(std::binary_search(between.begin(), between.end(), v));
                    // The cycle names its first node once, so the remainder leads from the last
                    // node back to it: with three nodes, index 2 is followed by index 0. A cycle
                    // of one node is a loop.
                    const int32_t w = graph.weight(v, path.cycle[(k + 1) % path.cycle.size()]);
                    QVERIFY(w != 0);
                    length += w;
                }
                QVERIFY(length < 0);
                // No node occurs twice, so the cycle runs through itself just once.
                QCOMPARE(std::set<int>(path.cycle.begin(), path.cycle.end()).size(),
                         path.cycle.size());
            }
        }
    }

    compareMeasure("closeness", table.closeness, doubles(expected[u"closeness"]));
    compareMeasure("betweenness", table.betweenness, doubles(expected[u"betweenness"]));
    compareMeasure("PageRank", table.pageRank, doubles(expected[u"pagerank"]));
    // Louvain's method is a heuristic, and two good partitions can differ in detail. So the
    // quality is compared instead of the members, with a little leeway: 0.40 passes against 0.41
    // but not against 0.43.
    QVERIFY2(
        expected[u"modularity"].toDouble() >= expected[u"louvain_modularity"].toDouble() - 0.02,
        qPrintable(QStringLiteral("modularity %1, networkx's Louvain %2")
                       .arg(expected[u"modularity"].toDouble())
                       .arg(expected[u"louvain_modularity"].toDouble())));
    QCOMPARE(partition(table.community).size(),
             std::set<int>(table.community.begin(), table.community.end()).size());

    // The answer has a spanning forest just where the graph is symmetric, and both branches check
    // that the program judges the symmetry the same way.
    if (expected.contains(u"spanning")) {
        QVERIFY(graph.symmetric());
        const SpanningForest forest = MinimumSpanningForest(graph);
        // With equal weights several minimal forests can exist, so the number of edges and the
        // total are compared, not the edges themselves.
        QCOMPARE(int(forest.edges.size()), expected[u"spanning"][u"edges"].toInt());
        QCOMPARE(double(forest.total), expected[u"spanning"][u"total"].toDouble());
    } else {
        QVERIFY(!graph.symmetric());
    }
}

void TestAnalysis::graphOfTheGridCells() {
    // Value cell (c + 2, r + 2) weighs from node r to node c; a text that is no
    // integer weighs 0, integer text that is not plain decimal its value.
    IntegerCells cells(2, 2);
    // Two fixed rows and columns and three nodes make five each way. The allocated block covers
    // the value cells alone.
    cells.resizeWith(5, 5, IntegerCells::allocate(3, 3));
    const QStringList names{QStringLiteral("Köln"), QString(), QStringLiteral("Bonn")};
    for (int i = 0; i < 3; ++i) cells.setText(0, i + 2, names[i]);
    // The column comes first: column 3, row 2 is the edge from node 0 to node 1.
    cells.setText(3, 2, QStringLiteral("7"));
    cells.setText(4, 3, QStringLiteral("abc"));
    cells.setText(2, 4, QStringLiteral(" -12"));
    cells.setText(4, 4, QStringLiteral("3"));
    const AnalysisGraph graph = TakeAnalysisGraph(cells);
    QCOMPARE(graph.nodes, 3);
    QCOMPARE(graph.names, (std::vector<QString>(names.begin(), names.end())));
    // The 7, the -12 and the loop of 3 count as edges; the cell with letters does not.
    QCOMPARE(graph.edgeCount(), std::size_t(3));
    QCOMPARE(graph.weight(0, 1), 7);
    QCOMPARE(graph.weight(1, 2), 0);
    QCOMPARE(graph.weight(2, 0), -12);
    QCOMPARE(graph.weight(2, 2), 3);
    QVERIFY(graph.hasNegative);
    QVERIFY(!graph.symmetric());
}

enum class Edit { None, ReadCell, UnreadCell, QuietBlock, Rename, InsertNode, TextNoInteger };

void TestAnalysis::graphTakenInSlices_data() {
    QTest::addColumn<Edit>("edit");
    // How many slices run by hand before the edit. After two slices the nodes 0 to 3 have been
    // read, after three the nodes 0 to 5.
    QTest::addColumn<int>("slicesBefore");
    // Seven nodes in bands of two rows, one band a slice: four slices.
    QTest::newRow("no edit") << Edit::None << 0;
    QTest::newRow("a cell of a band read") << Edit::ReadCell << 2;
    QTest::newRow("a cell of a band not read yet") << Edit::UnreadCell << 2;
    QTest::newRow("cells written quietly, then announced") << Edit::QuietBlock << 3;
    QTest::newRow("a node renamed") << Edit::Rename << 3;
    QTest::newRow("a node inserted") << Edit::InsertNode << 2;
    QTest::newRow("a weight made text that is no integer") << Edit::TextNoInteger << 1;
}

void TestAnalysis::graphTakenInSlices() {
    // Whatever is edited between the slices, the graph taken is the grid as it is
    // when the take ends.
    QFETCH(Edit, edit);
    QFETCH(int, slicesBefore);
    constexpr int n = 7;
    IntegerCells cells(2, 2);
    cells.resizeWith(n + 2, n + 2, IntegerCells::allocate(n, n));
    // Fills about a quarter of the cells with r - c + 10, which lies between 4 and 16. No written
    // cell is 0, and none is negative until an edit makes it so.
    for (int r = 0; r < n; ++r) {
        cells.setText(0, r + 2, QStringLiteral("K%1").arg(r + 1));
        for (int c = 0; c < n; ++c)
            if ((r * 3 + c) % 4 == 0) cells.setText(c + 2, r + 2, QString::number(r - c + 10));
    }
    AnalysisGraphTaker taker(cells, {0, 2});
    std::shared_ptr<const TakenGraph> taken;
    taker.take([&](std::shared_ptr<const TakenGraph> graph) { taken = std::move(graph); });
    // The slices up to the edit are run by hand. The rest follow from the event loop while the
    // test waits further down.
    for (int k = 0; k < slicesBefore; ++k) taker.runSlice();
    // Makes sure that the edit really falls into the middle of a take; with the take already
    // finished the row would test nothing.
    QVERIFY(taker.busy());
    switch (edit) {
        case Edit::None:
            break;
        case Edit::ReadCell:
            // Row 3 is node 1, in the first band. The -4 is the first negative weight, so the flag
            // for negative weights has to follow the edit too.
            cells.setText(5, 3, QStringLiteral("-4"));
            break;
        case Edit::UnreadCell:
            cells.setText(2, 8, QStringLiteral("9"));
            break;
        case Edit::QuietBlock:
            // Written straight into the values, past setText, with the notice coming afterwards
            // for the whole block. The first write falls into a band already read, the second, at
            // 6 * 7 + 6 = 48, into the one still to come.
            cells.values()[1] = 5;
            cells.values()[std::size_t(6) * n + 6] = 6;
            cells.notifyValuesChanged(QRect(2, 2, n, n));
            break;
        case Edit::Rename:
            cells.setText(0, 2, QStringLiteral("Köln"));
            break;
        case Edit::InsertNode:
            // The new line becomes node 1, with its name in row 3 and an edge of weight 12 from
            // node 0. The new size is announced after these cells are filled, and the finished
            // graph must have eight nodes.
            cells.insertLines(1, 1);
            cells.setText(0, 3, QStringLiteral("neu"));
            cells.setText(3, 2, QStringLiteral("12"));
            cells.notifyResized();
            break;
        case Edit::TextNoInteger:
            // This cell held 10, the loop of node 0, so an edge that was already read has to
            // disappear again.
            cells.setText(2, 2, QStringLiteral("abc"));
            break;
    }
    QTRY_VERIFY(taken);
    QVERIFY(!taker.busy());
    // The same cells taken in one go, after the edit, are the measure for the take in slices. The
    // arrays are compared as they are, so the order of the edges must agree as well.
    const AnalysisGraph expected = TakeAnalysisGraph(cells);
    const AnalysisGraph& graph = taken->graph();
    QCOMPARE(graph.nodes, expected.nodes);
    QCOMPARE(taken->names(), expected.names);
    QCOMPARE(graph.names, expected.names);
    QCOMPARE(graph.offsets, expected.offsets);
    QCOMPARE(graph.targets, expected.targets);
    QCOMPARE(graph.weights, expected.weights);
    QCOMPARE(graph.hasNegative, expected.hasNegative);

    // Asked again with no edit since, the same graph comes at once; after an edit,
    // a new one is taken.
    std::shared_ptr<const TakenGraph> again;
    taker.take([&](std::shared_ptr<const TakenGraph> next) { again = std::move(next); });
    // Compares the pointers: it is the same graph object, handed over before take returned, which
    // is why nothing waits here.
    QCOMPARE(again, taken);
    cells.setText(4, 4, QStringLiteral("1"));
    // Without this the wait below would be satisfied at once by the earlier graph.
    again.reset();
    taker.take([&](std::shared_ptr<const TakenGraph> next) { again = std::move(next); });
    QTRY_VERIFY(again);
    // The test still holds the first graph, so the new one cannot have been given the same
    // address.
    QVERIFY(again != taken);
    QCOMPARE(again->graph().weight(2, 2), 1);
}

using Weights = std::vector<std::tuple<int, int, int>>;

void TestAnalysis::pathTexts_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Weights>("weights");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<bool>("steps");
    QTest::addColumn<QString>("text");

    // From node 0 to node 2 the way through node 1 is shorter by weight, 500 + 455 = 955 against
    // 1000, but longer by edges, 2 against 1. The next two rows rest on this.
    const Weights roads{{0, 1, 500}, {1, 2, 455}, {0, 2, 1000}, {2, 3, 5}};
    QTest::newRow("weights as lengths")
        << 4 << roads << 0 << 2 << false
        << "Länge 955 über 2 Kanten\n1 (K1)\n  → 2 (K2) (Gewicht 500)\n  → 3 (K3) (Gewicht 455)";
    QTest::newRow("every edge counts 1")
        << 4 << roads << 0 << 2 << true
        << "Länge 1 über 1 Kante\n1 (K1)\n  → 3 (K3) (Gewicht 1.000)";
    QTest::newRow("against the direction there is no way")
        << 4 << roads << 3 << 0 << false << "Kein Weg von 4 (K4) nach 1 (K1)";
    QTest::newRow("a node to itself")
        << 4 << roads << 1 << 1 << false << "Länge 0 über 0 Kanten\n2 (K2)";
    // Nodes 1 and 2 form a cycle of -5 + 2 = -3, and the way to node 3 leads through it, so no
    // shortest length exists.
    QTest::newRow("a negative cycle on the way")
        << 4 << Weights{{0, 1, 1}, {1, 2, -5}, {2, 1, 2}, {2, 3, 1}} << 0 << 3 << false
        << "Der Graph enthält einen Kreis negativer Länge: 2 (K2) → 3 (K3) → 2 (K2)";
    // The cycle of nodes 1 and 2 can be reached from the start but has no way on to node 3, so the
    // length stays defined.
    QTest::newRow("a negative cycle elsewhere does not matter")
        << 4 << Weights{{0, 1, -1}, {1, 2, -5}, {2, 1, 2}, {0, 3, -4}} << 0 << 3 << false
        << "Länge −4 über 1 Kante\n1 (K1)\n  → 4 (K4) (Gewicht −4)";
    // Here the cycle of -3 + 1 = -2 lies beyond the target, with no way back to it.
    QTest::newRow("a negative cycle behind the target does not matter")
        << 4 << Weights{{0, 1, 2}, {1, 2, 1}, {2, 3, -3}, {3, 2, 1}} << 0 << 1 << false
        << "Länge 2 über 1 Kante\n1 (K1)\n  → 2 (K2) (Gewicht 2)";
    QTest::newRow("a negative loop is a cycle")
        << 3 << Weights{{0, 1, 2}, {1, 1, -1}, {1, 2, 1}} << 0 << 2 << false
        << "Der Graph enthält einen Kreis negativer Länge: 2 (K2) → 2 (K2)";
    // The direct edge of 2 looks best at first, but the detour gives 4 - 3 = 1. A search that
    // settles a node at its first short distance would miss it.
    QTest::newRow("negative weights without a cycle")
        << 3 << Weights{{0, 1, 4}, {1, 2, -3}, {0, 2, 2}} << 0 << 2 << false
        << "Länge 1 über 2 Kanten\n1 (K1)\n  → 2 (K2) (Gewicht 4)\n  → 3 (K3) (Gewicht −3)";
}

void TestAnalysis::pathTexts() {
    QFETCH(int, nodes);
    QFETCH(Weights, weights);
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(bool, steps);
    QFETCH(QString, text);
    std::vector<Weight> edges;
    for (const auto& [r, c, w] : weights) edges.push_back({r, c, w});
    const AnalysisGraph graph = graphOf(nodes, edges);
    const PathResult path =
        ShortestPath(graph, from, to, steps ? PathLengths::Steps : PathLengths::Weights);
    QCOMPARE(PathText(graph, from, to, path), text);
}

void TestAnalysis::orderings_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<Weights>("weights");
    QTest::addColumn<int>("order");
    QTest::addColumn<std::vector<int>>("expected");

    const QStringList numbered{"K1", "K2", "K3", "K4", "K5", "K6"};
    // The two spellings of a are nodes 1 and 3, those of b are nodes 0 and 4, and within each pair
    // the lower node stays first.
    QTest::newRow("by name, case aside, equal names in their order")
        << QStringList{"b", "A", "c", "a", "B"} << Weights{} << int(NodeOrder::Name)
        << std::vector<int>{1, 3, 0, 4, 2};
    // Incoming and outgoing edges both count, so the loop gives node 5 a degree of 2, level with
    // node 3. Ties keep the order of the nodes.
    QTest::newRow("by degree, the most first")
        << numbered << Weights{{0, 1, 1}, {2, 1, 1}, {3, 1, 1}, {3, 4, 1}, {5, 5, 1}}
        << int(NodeOrder::Degree) << std::vector<int>{1, 3, 5, 0, 2, 4};
    // Direction does not matter: 0 to 3 and 5 to 0 join the nodes 0, 3 and 5, while node 2 stands
    // alone.
    QTest::newRow("by weak component")
        << numbered << Weights{{0, 3, 1}, {4, 1, 1}, {5, 0, 1}} << int(NodeOrder::Component)
        << std::vector<int>{0, 3, 5, 1, 4, 2};
    // Two triangles of heavy weights, their nodes taking turns, tied by one light edge.
    QTest::newRow("by community") << numbered << Weights{{0, 2, 9}, {2, 4, 9}, {4, 0, 9}, {1, 3, 9},
                                                         {3, 5, 9}, {5, 1, 9}, {0, 1, 1}}
                                  << int(NodeOrder::Community)
                                  << std::vector<int>{0, 2, 4, 1, 3, 5};
    // The edges make the path 0, 5, 2, 4, 1, 3. The expected order walks it from its other end,
    // which puts every pair of neighbours side by side.
    QTest::newRow("by bandwidth, a path")
        << numbered << Weights{{0, 5, 1}, {5, 2, 1}, {2, 4, 1}, {4, 1, 1}, {1, 3, 1}}
        << int(NodeOrder::Bandwidth) << std::vector<int>{3, 1, 4, 2, 5, 0};
}

void TestAnalysis::orderings() {
    QFETCH(QStringList, names);
    QFETCH(Weights, weights);
    QFETCH(int, order);
    QFETCH(std::vector<int>, expected);
    std::vector<Weight> edges;
    for (const auto& [r, c, w] : weights) edges.push_back({r, c, w});
    AnalysisGraph graph = graphOf(int(names.size()), edges);
    // The names are replaced after the graph is built, as graphOf gives its own; the edges are not
    // affected.
    graph.names.assign(names.begin(), names.end());
    QCOMPARE(OrderNodes(graph, NodeOrder(order)), expected);
}

void TestAnalysis::communities_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<Weights>("weights");
    QTest::addColumn<std::vector<int>>("expected");

    QTest::newRow("no edges: every node alone") << 3 << Weights{} << std::vector<int>{1, 2, 3};
    // A loop ties a node to no other, so it gives no reason to join anyone.
    QTest::newRow("only loops: every node alone")
        << 3 << Weights{{0, 0, 5}, {2, 2, -7}} << std::vector<int>{1, 2, 3};
    // Two triangles, their nodes taking turns, tied by one light edge; the
    // magnitudes count, and a pair's two weights add up.
    QTest::newRow("two triangles, negative weights and pairs")
        << 6 << Weights{{0, 2, -9}, {2, 4, 9},  {4, 0, 9}, {1, 3, 9},
                        {3, 5, -5}, {5, 3, -4}, {5, 1, 9}, {0, 1, 1}}
        << std::vector<int>{1, 2, 1, 2, 1, 2};
    QTest::newRow("one node with a loop") << 1 << Weights{{0, 0, 3}} << std::vector<int>{1};
}

void TestAnalysis::communities() {
    QFETCH(int, nodes);
    QFETCH(Weights, weights);
    QFETCH(std::vector<int>, expected);
    std::vector<Weight> edges;
    for (const auto& [r, c, w] : weights) edges.push_back({r, c, w});
    QCOMPARE(FindCommunities(graphOf(nodes, edges)).of, expected);
}

void TestAnalysis::bandwidthOfAScrambledBand() {
    // A band 3 cells wide around the diagonal, its nodes shuffled: the ordering
    // finds a band again.
    constexpr int n = 300;
    std::vector<int> shuffled(n);
    std::iota(shuffled.begin(), shuffled.end(), 0);
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(3));
    std::vector<Weight> edges;
    for (int v = 0; v < n; ++v)
        for (int d = 1; d <= 3 && v + d < n; ++d)
            edges.push_back({shuffled[std::size_t(v)], shuffled[std::size_t(v + d)], 1});
    const AnalysisGraph graph = graphOf(n, edges);
    // Shows that the shuffling really destroyed the band, without which the limit at the end would
    // prove little.
    QVERIFY(Bandwidth(graph) > 100);
    const std::vector<int> order = ReverseCuthillMcKee(graph);
    std::vector<int> sorted = order;
    std::sort(sorted.begin(), sorted.end());
    std::vector<int> every(n);
    std::iota(every.begin(), every.end(), 0);
    // The order must name each node exactly once. This has to hold before the positions are filled
    // in, since the nodes serve as indexes there.
    QCOMPARE(sorted, every);
    std::vector<int> position(n);
    // Turns the order around: where the order says which node stands at place k, this says at
    // which place a node stands.
    for (int k = 0; k < n; ++k) position[std::size_t(order[std::size_t(k)])] = k;
    std::vector<Weight> reordered;
    for (const Weight& e : edges)
        reordered.push_back({position[std::size_t(e.from)], position[std::size_t(e.to)], 1});
    // The method is a heuristic and need not find the original band of 3 again, so twice that is
    // allowed.
    QVERIFY(Bandwidth(graphOf(n, reordered)) <= 6);
}

void TestAnalysis::cancelledComputationsStop() {
    const AnalysisGraph graph = graphOf(200, randomWeights(200, 0.05, Kind::NegativeCycles, 1));
    AnalysisControl control;
    // Set before the computations start, so each of them has to notice it by itself and leave by
    // the exception.
    control.cancelled = true;
    QVERIFY_THROWS_EXCEPTION(AnalysisCancelled, ComputeCentralities(graph, &control));
    QVERIFY_THROWS_EXCEPTION(AnalysisCancelled,
                             ShortestPath(graph, 0, 199, PathLengths::Weights, &control));
    QVERIFY_THROWS_EXCEPTION(AnalysisCancelled, FindCommunities(graph, &control));
    // Not cancelled, the searches are counted.
    AnalysisControl counted;
    ComputeCentralities(graph, &counted);
    // One search is counted for each of the 200 nodes, and at the end the count has reached its
    // total.
    QCOMPARE(counted.done.load(), int64_t(200));
    QCOMPARE(counted.total.load(), int64_t(200));
}

void TestAnalysis::sameMeasuresOnOneThreadAndOnAll() {
    const AnalysisGraph graph = graphOf(150, randomWeights(150, 0.05, Kind::Positive, 12));
    Centralities alone;
    Communities communitiesAlone;
    {
        // The limit holds until the end of the block, so the computations after it run without it.
        WorkerPool::ScopedLimits one(1, 0);
        alone = ComputeCentralities(graph);
        communitiesAlone = FindCommunities(graph);
    }
    const Centralities all = ComputeCentralities(graph);
    // The measures may differ by rounding, as sums of doubles depend on their order, while the
    // communities below must match exactly.
    compareMeasure("closeness", all.closeness, alone.closeness);
    compareMeasure("betweenness", all.betweenness, alone.betweenness);
    QCOMPARE(FindCommunities(graph).of, communitiesAlone.of);
}

void TestAnalysis::sameCommunitiesOnAnyNumberOfThreads_data() {
    QTest::addColumn<int>("threads");
    QTest::newRow("two") << 2;
    QTest::newRow("three") << 3;
    QTest::newRow("all") << 64;
}

void TestAnalysis::sameCommunitiesOnAnyNumberOfThreads() {
    // Dense enough that the nodes look for their communities on several threads
    // in many rounds, as at the largest graphs.
    QFETCH(int, threads);
    const AnalysisGraph graph = graphOf(400, randomWeights(400, 0.1, Kind::Positive, 13));
    Communities alone;
    {
        // The block ends this limit before the one for the row's number of threads is set.
        WorkerPool::ScopedLimits one(1, 0);
        alone = FindCommunities(graph);
    }
    WorkerPool::ScopedLimits limit(threads, 0);
    const Communities found = FindCommunities(graph);
    QCOMPARE(found.of, alone.of);
    QCOMPARE(found.modularity, alone.modularity);
}

void TestAnalysis::tableAsText() {
    std::vector<Weight> edges{{0, 1, 3}, {1, 0, 3}};
    AnalysisGraph graph = graphOf(3, edges);
    // The names contain what the two formats use themselves: a semicolon and a quotation mark for
    // the CSV file, a tab for the text with tabs.
    graph.names = {QStringLiteral("a;b"), QStringLiteral("say \"hi\""),
                   QStringLiteral("tab\there")};
    // The row asked for by index 2 is printed as number 3, and the tab in its name becomes a space
    // so that the columns still line up.
    NodeTable table = CheapNodeTable(graph);
    // Before the measures, their cells are empty.
    QCOMPARE(NodeTableTsv(table, {2}),
             QStringLiteral("Nr\tName\tEingangsgrad\tAusgangsgrad\tEingangsstärke\t"
                            "Ausgangsstärke\tKomponente\tstarke Komponente\tNähe\t"
                            "Zwischenzentralität\tPageRank\tGemeinschaft\n"
                            "3\ttab here\t0\t0\t0\t0\t2\t2\t\t\t\t\n"));
    AddMeasures(table, graph);
    // Node 0 reaches one of the two other nodes, at distance 3, which gives 1/3 * 1/2 = 1/6. The
    // last argument chooses between the full digits and six of them, with a decimal comma either
    // way.
    QCOMPARE(table.text(0, NodeTable::Closeness, true), QStringLiteral("0,16666666666666666"));
    QCOMPARE(table.text(0, NodeTable::Closeness, false), QStringLiteral("0,166667"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Knoten.csv"));
    WriteNodeTableCsv(QFile::encodeName(path).toStdString(), table);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The heading, three nodes and the empty rest after the last line end. Splitting at the line
    // feed leaves the carriage return at the end of a line, as the check for the community shows.
    QCOMPARE(lines.size(), 5);
    QVERIFY(lines[1].startsWith("1;\"a;b\";1;1;3;3;1;1;0,16666666666666666;0;0,"));
    QVERIFY(lines[1].endsWith(";1\r"));
    // Quotation marks inside a name are doubled and the whole name is put in quotation marks.
    QVERIFY(lines[2].startsWith("2;\"say \"\"hi\"\"\";1;1;3;3;1;1;"));
}

// Needs no display, yet still has an event loop, on which the takes in slices depend.
QTEST_GUILESS_MAIN(TestAnalysis)
#include "tst_analysis.moc"
