#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "GraphCells.h"
#include "document/CodePage1252.h"
#include "drawing/DrawingSvg.h"
#include "drawing/GraphLayout.h"
#include "drawing/LayoutRunner.h"

Q_DECLARE_METATYPE(LayoutStyle)

// The layout of the graph drawing, without a window: which lines and arrows stand
// for which weights, where their labels go, and names shown as they are.
class TestGraphLayout : public QObject {
    Q_OBJECT
private slots:
    void enginesAreFound();
    void linesArrowsAndLabels_data();
    void linesArrowsAndLabels();
    void namesAreDrawnLiterally_data();
    void namesAreDrawnLiterally();
    void aLongNameIsCut();
    void snapshotStopsAtTheLimits_data();
    void snapshotStopsAtTheLimits();
    void symmetricSnapshotCountsPairs_data();
    void symmetricSnapshotCountsPairs();
    void tooLargeText();
    void anEditKeepsTheOtherNodes();
    void aNewerRequestReplacesAWaitingOne();
    void svgHoldsEveryLabel();
};

namespace {

// Loop, a pair of opposite equal weights, a pair of opposite different weights, a
// negative weight.
const QStringList kNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                         QStringLiteral("D")};
const std::vector<GraphWeight> kWeights{{0, 0, 2}, {0, 1, 5}, {1, 0, 5},
                                        {1, 2, 3}, {2, 1, 4}, {2, 3, -7}};

GraphToDraw snapshotOf(const QStringList& names, const std::vector<GraphWeight>& weights) {
    IntegerCells cells(2, 2);
    FillGraphCells(cells, names, weights);
    std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    if (!snapshot) qFatal("no snapshot");
    return *snapshot;
}

qreal distance(QPointF a, QPointF b) {
    return std::hypot(a.x() - b.x(), a.y() - b.y());
}

// How far p lies outside the node's ellipse, as a fraction of its radius there:
// 0 on the outline, negative inside.
qreal outside(const DrawnNode& node, QPointF p) {
    const QPointF d = p - node.center;
    const qreal rx = node.size.width() / 2, ry = node.size.height() / 2;
    return std::sqrt(d.x() * d.x() / (rx * rx) + d.y() * d.y() / (ry * ry)) - 1;
}

}  // namespace

void TestGraphLayout::enginesAreFound() {
    // The plugins come through Graphviz's configuration of the installed system.
    QVERIFY(LayoutEnginesAvailable());
}

void TestGraphLayout::linesArrowsAndLabels_data() {
    QTest::addColumn<LayoutStyle>("style");
    QTest::newRow("force-directed") << LayoutStyle::Force;
    QTest::newRow("hierarchical") << LayoutStyle::Hierarchical;
}

void TestGraphLayout::linesArrowsAndLabels() {
    QFETCH(LayoutStyle, style);
    const GraphDrawing drawing = LayOut(snapshotOf(kNames, kWeights), style);

    QCOMPARE(int(drawing.nodes.size()), 4);
    for (int i = 0; i < 4; ++i) {
        const DrawnNode& node = drawing.nodes[std::size_t(i)];
        QCOMPARE(node.label, kNames[i]);
        QVERIFY(drawing.bounds.contains(
            QRectF(node.center - QPointF(node.size.width(), node.size.height()) / 2, node.size)
                .adjusted(1, 1, -1, -1)));
        for (int j = 0; j < i; ++j)
            QVERIFY2(
                distance(node.center, drawing.nodes[std::size_t(j)].center) > node.size.height(),
                "nodes overlap");
    }

    // One line each, the equal pair as a single line without an arrow.
    struct Expected {
        int from, to;
        const char* label;
        bool arrow;
    };
    const std::vector<Expected> expected{{0, 0, "2", true},
                                         {0, 1, "5", false},
                                         {1, 2, "3", true},
                                         {2, 1, "4", true},
                                         {2, 3, "-7", true}};
    QCOMPARE(drawing.edges.size(), expected.size());
    for (const Expected& e : expected) {
        const DrawnEdge* edge = drawing.edgeFor(e.from, e.to);
        QVERIFY2(edge, e.label);
        QCOMPARE(edge->label, QLatin1String(e.label));
        QCOMPARE(edge->arrow, e.arrow);
        QVERIFY((edge->path.size() - 1) % 3 == 0 && edge->path.size() >= 4);
        // Lines run from outline to outline; an arrowhead ends at its node's.
        const DrawnNode& from = drawing.nodes[std::size_t(edge->from)];
        const DrawnNode& to = drawing.nodes[std::size_t(edge->to)];
        QVERIFY2(std::abs(outside(from, edge->path.front())) < 0.15, e.label);
        const QPointF end = edge->arrow ? edge->arrowTip : edge->path.back();
        QVERIFY2(std::abs(outside(to, end)) < 0.15, e.label);
        if (edge->arrow) QVERIFY(distance(edge->arrowTip, edge->path.back()) > 5);
    }
    QCOMPARE(drawing.edgeFor(1, 0), drawing.edgeFor(0, 1));
    QVERIFY(!drawing.edgeFor(3, 2));

    // Labels apart, and the two lines between B and C apart.
    for (std::size_t i = 0; i < drawing.edges.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            QVERIFY2(distance(drawing.edges[i].labelCenter, drawing.edges[j].labelCenter) > 6,
                     "labels on top of each other");
    const DrawnEdge* bc = drawing.edgeFor(1, 2);
    const DrawnEdge* cb = drawing.edgeFor(2, 1);
    const QPointF bcMiddle = (bc->path.front() + bc->arrowTip) / 2;
    const QPointF cbMiddle = (cb->path.front() + cb->arrowTip) / 2;
    QVERIFY2(distance(bcMiddle, cbMiddle) > 4, "opposite edges on one line");
}

void TestGraphLayout::namesAreDrawnLiterally_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");  // a name at most as wide, without any syntax

    QTest::newRow("quotes") << QStringLiteral("Sag \"ja\"") << QStringLiteral("Sag ja");
    QTest::newRow("backslash n is no line break")
        << QStringLiteral("a\\nb\\lc\\rd") << QStringLiteral("anblcrd");
    QTest::newRow("node name escape")
        << QStringLiteral("\\N\\N\\N\\N\\N\\N") << QStringLiteral("NNNNNN");
    QTest::newRow("graph and edge escapes")
        << QStringLiteral("\\G\\E\\T\\H\\L") << QStringLiteral("GETHL");
    QTest::newRow("trailing backslash") << QStringLiteral("Pfad\\") << QStringLiteral("Pfad");
    QTest::newRow("markup") << QStringLiteral("<b>fett</b>") << QStringLiteral("bfettb");
    QTest::newRow("record syntax") << QStringLiteral("{a|b} <p>") << QStringLiteral("ab p");
    QTest::newRow("8-bit characters") << FromCodePage(
                                             "Gr\xF6\xDF"
                                             "e \x80\x85\xBD")
                                      << QStringLiteral("Gre");
}

void TestGraphLayout::namesAreDrawnLiterally() {
    QFETCH(QString, name);
    QFETCH(QString, plain);
    const GraphDrawing drawing =
        LayOut(snapshotOf({name, plain, QStringLiteral("x")}, {{0, 1, 1}}), LayoutStyle::Force);
    const DrawnNode& named = drawing.nodes[0];
    const DrawnNode& reference = drawing.nodes[1];
    QCOMPARE(named.label, name);
    // Graphviz sized the node for the whole text on one line: no escape replaced,
    // no markup or record fields taken out.
    QCOMPARE(named.size.height(), reference.size.height());
    QVERIFY2(
        named.size.width() >= reference.size.width(),
        qPrintable(QStringLiteral("%1 < %2").arg(named.size.width()).arg(reference.size.width())));
}

void TestGraphLayout::aLongNameIsCut() {
    const QString name = QStringLiteral("Langer Name ").repeated(100000);
    const GraphDrawing drawing =
        LayOut(snapshotOf({name, QStringLiteral("x")}, {{0, 1, 1}}), LayoutStyle::Force);
    QCOMPARE(drawing.nodes[0].label, name.left(60) + QChar(0x2026));
    QVERIFY(drawing.nodes[0].size.width() < 1000);
}

void TestGraphLayout::snapshotStopsAtTheLimits_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("edges");
    QTest::addColumn<bool>("taken");

    const DrawingLimits limits = LimitsFor(LayoutStyle::Force);
    QTest::newRow("at the node limit") << limits.nodes << 10 << true;
    QTest::newRow("a node too many") << limits.nodes + 1 << 0 << false;
    QTest::newRow("at the edge limit") << 60 << limits.edges << true;
    QTest::newRow("an edge too many") << 60 << limits.edges + 1 << false;
}

void TestGraphLayout::snapshotStopsAtTheLimits() {
    QFETCH(int, nodes);
    QFETCH(int, edges);
    QFETCH(bool, taken);
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(nodes), RandomWeights(nodes, edges, 7));
    const std::optional<GraphToDraw> snapshot =
        TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    QCOMPARE(snapshot.has_value(), taken);
    if (!snapshot) return;
    QCOMPARE(int(snapshot->names.size()), nodes);
    QCOMPARE(int(snapshot->edges.size()), edges);
    QCOMPARE(snapshot->names.back(), QStringLiteral("Knoten %1").arg(nodes));
}

void TestGraphLayout::symmetricSnapshotCountsPairs_data() {
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("loops");
    QTest::addColumn<int>("oneWay");  // weights without their mirror image
    QTest::addColumn<bool>("taken");

    const int limit = LimitsFor(LayoutStyle::Force).edges;
    QTest::newRow("pairs at the edge limit") << limit << 0 << 0 << true;
    QTest::newRow("a pair too many") << limit + 1 << 0 << 0 << false;
    QTest::newRow("a loop counts once") << limit - 1 << 1 << 0 << true;
    QTest::newRow("a loop too many") << limit << 1 << 0 << false;
    QTest::newRow("one weight one way: every weight counts") << limit / 2 << 0 << 1 << false;
    QTest::newRow("not symmetric, within the limit") << limit / 2 - 1 << 0 << 1 << true;
}

void TestGraphLayout::symmetricSnapshotCountsPairs() {
    QFETCH(int, pairs);
    QFETCH(int, loops);
    QFETCH(int, oneWay);
    QFETCH(bool, taken);
    const int n = 100;
    std::vector<GraphWeight> weights;
    for (int from = 0; from < n && int(weights.size()) < 2 * pairs; ++from) {
        for (int to = from + 1; to < n && int(weights.size()) < 2 * pairs; ++to) {
            weights.push_back({from, to, from - to});
            weights.push_back({to, from, from - to});
        }
    }
    for (int k = 0; k < loops; ++k) weights.push_back({k, k, 5});
    // Below the pairs' rows, whose cells above the diagonal are all taken.
    for (int k = 0; k < oneWay; ++k) weights.push_back({n - 1, n - 2 - k, 9});
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(n), weights);
    const std::optional<GraphToDraw> snapshot =
        TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    QCOMPARE(snapshot.has_value(), taken);
    if (snapshot) QCOMPARE(snapshot->edges.size(), weights.size());
}

void TestGraphLayout::tooLargeText() {
    QCOMPARE(
        TooLargeText(LayoutStyle::Force, 9999, 123456),
        QStringLiteral("Der Graph ist zu groß für eine lesbare Zeichnung (9.999 Knoten, 123.456 "
                       "Kanten). Die Übersicht zeigt ihn ganz."));
    QCOMPARE(TooLargeText(LayoutStyle::Hierarchical, 200, 300),
             QStringLiteral("Der Graph ist zu groß für eine hierarchische Zeichnung (200 Knoten, "
                            "300 Kanten). \u201EKräfte\u201C zeichnet ihn."));
    QCOMPARE(TooLargeText(LayoutStyle::Force, 501, 1),
             QStringLiteral("Der Graph ist zu groß für eine lesbare Zeichnung (501 Knoten, 1 "
                            "Kante). Die Übersicht zeigt ihn ganz."));
    QCOMPARE(TooLargeText(LayoutStyle::Hierarchical, 600, 300),
             QStringLiteral("Der Graph ist zu groß für eine lesbare Zeichnung (600 Knoten, 300 "
                            "Kanten). Die Übersicht zeigt ihn ganz."));
}

void TestGraphLayout::anEditKeepsTheOtherNodes() {
    const std::vector<GraphWeight> before = RandomWeights(20, 30, 3);
    std::vector<GraphWeight> after = before;
    after.push_back({0, 19, 8});
    const GraphDrawing first = LayOut(snapshotOf(NumberedNames(20), before), LayoutStyle::Force);
    std::vector<QPointF> positions;
    for (const DrawnNode& node : first.nodes) positions.push_back(node.center);

    // The mean distance a node moved, after moving both drawings' centres together.
    auto moved = [&first](const GraphDrawing& second) {
        const QPointF shift = first.bounds.center() - second.bounds.center();
        qreal sum = 0;
        for (std::size_t i = 0; i < first.nodes.size(); ++i)
            sum += distance(first.nodes[i].center, second.nodes[i].center + shift);
        return sum / qreal(first.nodes.size());
    };
    const qreal diagonal = std::hypot(first.bounds.width(), first.bounds.height());
    const GraphDrawing same =
        LayOut(snapshotOf(NumberedNames(20), before), LayoutStyle::Force, positions);
    const GraphDrawing edited =
        LayOut(snapshotOf(NumberedNames(20), after), LayoutStyle::Force, positions);
    qInfo("mean move: unchanged %.1f, edited %.1f, of a diagonal of %.0f", moved(same),
          moved(edited), diagonal);
    QVERIFY(moved(same) < 2);
    QVERIFY(moved(edited) < diagonal / 10);
}

void TestGraphLayout::aNewerRequestReplacesAWaitingOne() {
    LayoutRunner runner;
    QSignalSpy laidOut(&runner, &LayoutRunner::laidOut);
    runner.request(snapshotOf(NumberedNames(40), RandomWeights(40, 80, 1)), LayoutStyle::Force);
    runner.request(snapshotOf(NumberedNames(2), {}), LayoutStyle::Force);
    runner.request(snapshotOf(kNames, kWeights), LayoutStyle::Hierarchical);
    QVERIFY(runner.busy());
    QTRY_VERIFY_WITH_TIMEOUT(!runner.busy(), 20000);
    QCOMPARE(laidOut.count(), 1);
    const GraphDrawing drawing = laidOut.at(0).at(0).value<GraphDrawing>();
    QCOMPARE(int(drawing.nodes.size()), 4);
    QCOMPARE(laidOut.at(0).at(1).value<LayoutStyle>(), LayoutStyle::Hierarchical);
}

void TestGraphLayout::svgHoldsEveryLabel() {
    const QStringList names{QStringLiteral("<b>fett</b>"), QStringLiteral("a & \"b\""),
                            QStringLiteral("\\N"), FromCodePage("\xC4\x80\x01")};
    const GraphDrawing drawing = LayOut(
        snapshotOf(names, {{0, 1, 12}, {1, 0, 12}, {2, 3, -4}, {3, 3, 9}}), LayoutStyle::Force);
    QXmlStreamReader xml(DrawingSvg(drawing));
    QStringList texts;
    int ellipses = 0, paths = 0, arrows = 0;
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement) continue;
        if (xml.name() == u"text") texts << xml.readElementText();
        ellipses += xml.name() == u"ellipse";
        paths += xml.name() == u"path";
        arrows += xml.name() == u"polygon";
    }
    QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
    texts.sort();
    QStringList expected = names;
    expected.last() = FromCodePage("\xC4\x80") + QChar(0xFFFD);  // no control characters in XML
    expected << QStringLiteral("12") << QStringLiteral("-4") << QStringLiteral("9");
    expected.sort();
    QCOMPARE(texts, expected);
    QCOMPARE(ellipses, 4);
    QCOMPARE(paths, 3);
    QCOMPARE(arrows, 2);
}

QTEST_GUILESS_MAIN(TestGraphLayout)
#include "tst_graphlayout.moc"
