/*
 * Checks how graphs become drawings, from the grid of weights through the snapshot and the layout
 * to the painted picture, the SVG and the hit test. Tests of the layout fill an IntegerCells grid,
 * take a GraphToDraw from it within given limits and pass that to LayOut, LayOutLarge or a
 * LayoutRunner, then examine nodes, lines and labels of the resulting GraphDrawing. Other tests
 * build their drawing by hand or call a single function, such as the choice of detail or the
 * message for graphs that are too large. The helpers in the unnamed namespace measure distances
 * and collect the texts that a painter or an SVG shows, so that both outputs can be compared.
 */
#include <QElapsedTimer>
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

#include "GraphCells.h"
#include "document/BackgroundTask.h"
#include "document/CodePage1252.h"
#include "document/WorkerPool.h"
#include "drawing/DrawingHits.h"
#include "drawing/DrawingPainter.h"
#include "drawing/GraphLayout.h"
#include "drawing/LargeLayout.h"
#include "drawing/LayoutRunner.h"

// A LayoutStyle has to travel in a QVariant here, both as a column of test data and as a signal
// argument recorded by QSignalSpy.
Q_DECLARE_METATYPE(LayoutStyle)

// The layout of the graph drawing, without a window: which lines and arrows stand
// for which weights, where their labels go, and names shown as they are.
class TestGraphLayout : public QObject {
    Q_OBJECT
private slots:
    // Qt Test calls the private slots in this order. A slot whose name ends in _data fills a table
    // first, and the slot of the same name then runs once per row, so the two names must be
    // changed together.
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
    void svgAndPngShowTheSameTexts_data();
    void svgAndPngShowTheSameTexts();
    void detailByZoom_data();
    void detailByZoom();
    void aLargeGraphIsLaidOutByTheCommand();
    void aLargeLayoutStops_data();
    void aLargeLayoutStops();
    void hitsAreTheNearest();
    void aLargeSvgStaysSmall();
};

namespace {

// Loop, a pair of opposite equal weights, a pair of opposite different weights, a
// negative weight.
const QStringList kNames{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                         QStringLiteral("D")};
// Entries are from, to and weight, with nodes counted from 0 as indexes into kNames. The six
// weights make five lines, because the two 5s between A and B share one.
const std::vector<GraphWeight> kWeights{{0, 0, 2}, {0, 1, 5}, {1, 0, 5},
                                        {1, 2, 3}, {2, 1, 4}, {2, 3, -7}};
// Nodes first, then lines. The limit tests pass these numbers to TakeGraphToDraw themselves, and
// their rows are computed from them.
const DrawingLimits kLimits{400, 1000};

// Takes the usual way through the grid instead of building a GraphToDraw directly. The limits are
// those of the force-directed style even if the caller then lays the graph out in ranks, so a
// graph for this helper must fit them.
GraphToDraw snapshotOf(const QStringList& names, const std::vector<GraphWeight>& weights) {
    IntegerCells cells(2, 2);
    FillGraphCells(cells, names, weights);
    std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    // QVERIFY returns without a value and so can't be used in a function that returns one; qFatal
    // ends the whole run instead.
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
    // For a node 80 wide and 36 high, a point 44 to the right of the centre gives sqrt(44² / 40²)
    // - 1 = 0.1. Width and height must not be 0, since both radii are divisors.
    return std::sqrt(d.x() * d.x() / (rx * rx) + d.y() * d.y() / (ry * ry)) - 1;
}

// A paint device that keeps the texts drawn on it, as a PNG's painter draws them.
class TextRecorder : public QPaintDevice {
public:
    // Filled by the engine in painting order; the test that compares it with the SVG sorts both
    // lists first.
    QStringList texts;
    // QPaintDevice declares this method const but wants a pointer through which the engine can be
    // changed, hence the mutable member.
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
            case PdmWidth:
            case PdmHeight:
                return 100000;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY:
                // At 72 dots per inch one point of font size is one unit of the device.
                return 72;
            case PdmDevicePixelRatio:
                return 1;
            case PdmDevicePixelRatioScaled:
                // Qt divides this metric by the same factor, so the device reports a pixel ratio
                // of 1.
                return int(QPaintDevice::devicePixelRatioFScale());
            default:
                return 32;
        }
    }

private:
    // Drops shapes and pixmaps and keeps the strings alone. The overrides with empty bodies are
    // still needed: QPaintEngine leaves some of them pure virtual and expects a subclass to supply
    // at least one drawPolygon.
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextRecorder* device) : device_(device) {}
        // Returning false here would keep the painter from becoming active, and no text would
        // arrive.
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override {
            device_->texts << item.text();
        }
        Type type() const override { return User; }

    private:
        // Points back to the recorder that holds this engine as a member, so it stays valid as
        // long as the engine does and is not deleted here.
        TextRecorder* device_;
    };
    mutable Engine engine_{this};
};

// Returns the contents of the text elements in document order, with XML escapes already resolved
// by the reader, so the result can be compared with the original names.
QStringList svgTexts(const QByteArray& svg) {
    QXmlStreamReader xml(svg);
    QStringList texts;
    while (!xml.atEnd())
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == u"text")
            texts << xml.readElementText();
    // Covers malformed XML and also an element nested inside a text, which readElementText reports
    // as an error by default.
    if (xml.hasError()) qFatal("%s", qPrintable(xml.errorString()));
    return texts;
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

// Lays out the small graph in either style and compares it with a fixed list of lines. The bounds
// on distances are loose, because the exact coordinates are the layout engine's choice.
void TestGraphLayout::linesArrowsAndLabels() {
    QFETCH(LayoutStyle, style);
    const GraphDrawing drawing = LayOut(snapshotOf(kNames, kWeights), style);

    QCOMPARE(int(drawing.nodes.size()), 4);
    for (int i = 0; i < 4; ++i) {
        const DrawnNode& node = drawing.nodes[std::size_t(i)];
        QCOMPARE(node.label, kNames[i]);
        // The node's box is shrunk by 1 on each side, so a node may stick out of the bounds by
        // that much, as rounding can cause.
        QVERIFY(drawing.bounds.contains(
            QRectF(node.center - QPointF(node.size.width(), node.size.height()) / 2, node.size)
                .adjusted(1, 1, -1, -1)));
        // Running j below i compares each pair of nodes once and never a node with itself.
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
    // Six weights, five lines: the entry from 0 to 1 stands for both 5s and has no arrow, while
    // the 3 and the 4 between nodes 1 and 2 keep a line each.
    const std::vector<Expected> expected{{0, 0, "2", true},
                                         {0, 1, "5", false},
                                         {1, 2, "3", true},
                                         {2, 1, "4", true},
                                         {2, 3, "-7", true}};
    QCOMPARE(drawing.edges.size(), expected.size());
    for (const Expected& e : expected) {
        // Lines are looked up by their ends, so their order in the drawing doesn't matter.
        const DrawnEdge* edge = drawing.edgeFor(e.from, e.to);
        QVERIFY2(edge, e.label);
        QCOMPARE(edge->label, QLatin1String(e.label));
        QCOMPARE(edge->arrow, e.arrow);
        // A path is a start point followed by three points for each cubic Bézier segment, so valid
        // sizes are 4, 7, 10 and so on.
        QVERIFY((edge->path.size() - 1) % 3 == 0 && edge->path.size() >= 4);
        // Lines run from outline to outline; an arrowhead ends at its node's.
        const DrawnNode& from = drawing.nodes[std::size_t(edge->from)];
        const DrawnNode& to = drawing.nodes[std::size_t(edge->to)];
        QVERIFY2(std::abs(outside(from, edge->path.front())) < 0.15, e.label);
        // A line with an arrow stops short of the node and leaves the rest to the arrowhead, so it
        // is the tip that must reach the outline. Without an arrow the path itself gets there.
        const QPointF end = edge->arrow ? edge->arrowTip : edge->path.back();
        QVERIFY2(std::abs(outside(to, end)) < 0.15, e.label);
        if (edge->arrow) QVERIFY(distance(edge->arrowTip, edge->path.back()) > 5);
    }
    // Compares pointers: the equal pair is one DrawnEdge, found from either direction.
    QCOMPARE(drawing.edgeFor(1, 0), drawing.edgeFor(0, 1));
    // A line with an arrow answers for its own direction alone. There is a weight from 2 to 3 but
    // none back.
    QVERIFY(!drawing.edgeFor(3, 2));

    // Labels apart, and the two lines between B and C apart.
    for (std::size_t i = 0; i < drawing.edges.size(); ++i)
        for (std::size_t j = 0; j < i; ++j)
            QVERIFY2(distance(drawing.edges[i].labelCenter, drawing.edges[j].labelCenter) > 6,
                     "labels on top of each other");
    const DrawnEdge* bc = drawing.edgeFor(1, 2);
    const DrawnEdge* cb = drawing.edgeFor(2, 1);
    // The middle of the straight line from start to tip, not a point on the curve. If both lines
    // ran along the same straight line, the two middles would nearly coincide.
    const QPointF bcMiddle = (bc->path.front() + bc->arrowTip) / 2;
    const QPointF cbMiddle = (cb->path.front() + cb->arrowTip) / 2;
    QVERIFY2(distance(bcMiddle, cbMiddle) > 4, "opposite edges on one line");
}

void TestGraphLayout::namesAreDrawnLiterally_data() {
    // The second column holds the name without its special characters. Its width is therefore a
    // lower bound for the name drawn literally.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("plain");  // a name at most as wide, without any syntax

    QTest::newRow("quotes") << QStringLiteral("Sag \"ja\"") << QStringLiteral("Sag ja");
    // Taken as Graphviz escapes, \n, \l and \r would each end a line, and the node would come out
    // taller than the reference node.
    QTest::newRow("backslash n is no line break")
        << QStringLiteral("a\\nb\\lc\\rd") << QStringLiteral("anblcrd");
    QTest::newRow("node name escape")
        << QStringLiteral("\\N\\N\\N\\N\\N\\N") << QStringLiteral("NNNNNN");
    QTest::newRow("graph and edge escapes")
        << QStringLiteral("\\G\\E\\T\\H\\L") << QStringLiteral("GETHL");
    QTest::newRow("trailing backslash") << QStringLiteral("Pfad\\") << QStringLiteral("Pfad");
    QTest::newRow("markup") << QStringLiteral("<b>fett</b>") << QStringLiteral("bfettb");
    QTest::newRow("record syntax") << QStringLiteral("{a|b} <p>") << QStringLiteral("ab p");
    // The literal is split before the e because a hexadecimal escape takes in all hex digits that
    // follow, and e is one of them.
    QTest::newRow("8-bit characters") << FromCodePage(
                                             "Gr\xF6\xDF"
                                             "e \x80\x85\xBD")
                                      << QStringLiteral("Gre");
}

// Puts the name and its plain counterpart into one graph, so both are measured in the same layout.
// Comparing label alone wouldn't show whether Graphviz replaced something while sizing the node;
// the size does.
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
    // Twelve characters repeated 100000 times make a name of 1.2 million.
    const QString name = QStringLiteral("Langer Name ").repeated(100000);
    const GraphDrawing drawing =
        LayOut(snapshotOf({name, QStringLiteral("x")}, {{0, 1, 1}}), LayoutStyle::Force);
    // The label is the first 60 characters and an ellipsis, 61 in all.
    QCOMPARE(drawing.nodes[0].label, name.left(60) + QChar(0x2026));
    QVERIFY(drawing.nodes[0].size.width() < 1000);
}

void TestGraphLayout::snapshotStopsAtTheLimits_data() {
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("edges");  // lines

    QTest::addColumn<bool>("pairs");  // every weight with an equal one across the diagonal
    QTest::addColumn<bool>("taken");

    // The column counts lines, not weights. With limits of 400 nodes and 1000 lines, each value is
    // tested at the limit and one above it.
    QTest::newRow("at the node limit") << kLimits.nodes << 10 << false << true;
    QTest::newRow("a node too many") << kLimits.nodes + 1 << 0 << false << false;
    QTest::newRow("at the line limit") << 300 << kLimits.edges << false << true;
    QTest::newRow("a line too many") << 300 << kLimits.edges + 1 << false << false;
    // 1000 pairs are 2000 weights but 1000 lines, which is still allowed.
    QTest::newRow("pairs of equal weights counted once") << 300 << kLimits.edges << true << true;
    QTest::newRow("a pair too many") << 300 << kLimits.edges + 1 << true << false;
}

void TestGraphLayout::snapshotStopsAtTheLimits() {
    QFETCH(int, nodes);
    QFETCH(int, edges);
    QFETCH(bool, pairs);
    QFETCH(bool, taken);
    // Pairs of different nodes, each pair once, one way or both with equal weights.
    std::vector<GraphWeight> weights;
    // A pair adds two weights at a time, so the target doubles with it. With 300 nodes the first
    // three rows hold 299, 298 and 297 pairs, 894 in all, so 1000 lines reach into the fourth row.
    for (int a = 0; a < nodes && int(weights.size()) < (pairs ? 2 : 1) * edges; ++a)
        for (int b = a + 1; b < nodes && int(weights.size()) < (pairs ? 2 : 1) * edges; ++b) {
            // The weight is the same in both directions, which is what makes the pair one line,
            // and it is at least 2, so it can't be 0.
            weights.push_back({a, b, a + b + 1});
            if (pairs) weights.push_back({b, a, a + b + 1});
        }
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(nodes), weights);
    // More bands than rows' worth of edges: the count stops across bands.
    const WorkerPool::ScopedLimits limits(4, 0);
    const std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells, kLimits);
    QCOMPARE(snapshot.has_value(), taken);
    // A refused graph leaves nothing to examine; the comparison above has already checked that it
    // should be refused.
    if (!snapshot) return;
    QCOMPARE(int(snapshot->names.size()), nodes);
    QCOMPARE(int(snapshot->edges.size()), int(weights.size()));
    // The edges hold both weights of a pair, the line count takes the pair once: 2000 and 1000 in
    // the row at the limit.
    QCOMPARE(snapshot->lines, edges);
    // Nodes are numbered from 1 in their names but from 0 in the weights.
    QCOMPARE(snapshot->names.back(), QStringLiteral("Knoten %1").arg(nodes));
    // Row after row, as the grid holds them.
    for (std::size_t i = 1; i < snapshot->edges.size(); ++i) {
        const GraphToDraw::Edge& a = snapshot->edges[i - 1];
        const GraphToDraw::Edge& b = snapshot->edges[i];
        // The order is strict, so a weight that was taken twice would fail here as well.
        QVERIFY(a.from < b.from || (a.from == b.from && a.to < b.to));
    }
}

void TestGraphLayout::symmetricSnapshotCountsPairs_data() {
    QTest::addColumn<int>("pairs");
    QTest::addColumn<int>("loops");
    // A single weight of this kind makes the whole grid asymmetric, and then the limit applies to
    // the number of weights.
    QTest::addColumn<int>("oneWay");  // weights without their mirror image
    QTest::addColumn<bool>("taken");

    const int limit = kLimits.edges;
    QTest::newRow("pairs at the edge limit") << limit << 0 << 0 << true;
    QTest::newRow("a pair too many") << limit + 1 << 0 << 0 << false;
    // 999 pairs and a loop make 1000 lines, just within the limit.
    QTest::newRow("a loop counts once") << limit - 1 << 1 << 0 << true;
    QTest::newRow("a loop too many") << limit << 1 << 0 << false;
    // 500 pairs and one single weight are 1001 weights, one over the limit, although the pairs
    // alone would be just 500 lines.
    QTest::newRow("one weight one way: every weight counts") << limit / 2 << 0 << 1 << false;
    // 499 pairs and one single weight are 999 weights, so the graph is taken.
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
            // The same value as above, not its negative: from - to is used for both directions to
            // keep the grid symmetric.
            weights.push_back({to, from, from - to});
        }
    }
    for (int k = 0; k < loops; ++k) weights.push_back({k, k, 5});
    // Below the pairs' rows, whose cells above the diagonal are all taken.
    for (int k = 0; k < oneWay; ++k) weights.push_back({n - 1, n - 2 - k, 9});
    IntegerCells cells(2, 2);
    FillGraphCells(cells, NumberedNames(n), weights);
    const std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells, kLimits);
    QCOMPARE(snapshot.has_value(), taken);
    if (snapshot) QCOMPARE(snapshot->edges.size(), weights.size());
}

// Checks which of two messages appears and that numbers are grouped in the German way, with a dot
// after the thousands.
void TestGraphLayout::tooLargeText() {
    QCOMPARE(
        TooLargeText(LayoutStyle::Force, 9999, 123456),
        QStringLiteral("Der Graph ist zu groß für eine lesbare Zeichnung (9.999 Knoten, 123.456 "
                       "Kanten). Die Übersicht zeigt ihn ganz."));
    // 600 nodes are too many for ranks but not for the force-directed style, so the text points
    // the user there.
    QCOMPARE(TooLargeText(LayoutStyle::Hierarchical, 600, 300),
             QStringLiteral("Der Graph ist zu groß für eine hierarchische Zeichnung (600 Knoten, "
                            "300 Kanten): Die Anordnung in Rängen bräuchte länger als 30 "
                            "Sekunden. \u201EKräfte\u201C zeichnet ihn."));
    QCOMPARE(TooLargeText(LayoutStyle::Force, 501, 200001),
             QStringLiteral("Der Graph ist zu groß für eine lesbare Zeichnung (501 Knoten, "
                            "200.001 Kanten). Die Übersicht zeigt ihn ganz."));
    // With 200001 lines the force-directed style is no way out either, so the message is the one
    // that refers to the overview, whatever style was asked for.
    QCOMPARE(TooLargeText(LayoutStyle::Hierarchical, 600, 200001),
             QStringLiteral("Der Graph ist zu groß für eine lesbare Zeichnung (600 Knoten, "
                            "200.001 Kanten). Die Übersicht zeigt ihn ganz."));
}

// Lays out a graph, then lays it out twice more starting from the positions found: once unchanged
// and once with a weight added.
void TestGraphLayout::anEditKeepsTheOtherNodes() {
    const std::vector<GraphWeight> before = RandomWeights(20, 30, 3);
    std::vector<GraphWeight> after = before;
    after.push_back({0, 19, 8});
    const GraphDrawing first = LayOut(snapshotOf(NumberedNames(20), before), LayoutStyle::Force);
    std::vector<QPointF> positions;
    // The positions are in node order, so an index must mean the same node in both graphs. Both
    // have the same 20 names.
    for (const DrawnNode& node : first.nodes) positions.push_back(node.center);

    // The mean distance a node moved, after moving both drawings' centres together.
    auto moved = [&first](const GraphDrawing& second) {
        // Moving a whole drawing doesn't count as movement. If the second drawing is the first one
        // shifted right by 10, shift is -10 and the mean becomes 0.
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
    // The edited graph may settle differently, so it is allowed a tenth of the diagonal, against 2
    // units for the unchanged one.
    QVERIFY(moved(edited) < diagonal / 10);
}

// Sends three requests without returning to the event loop in between, so the later ones arrive
// while the runner is busy. Only the last may produce a result, which its four nodes and its style
// identify.
void TestGraphLayout::aNewerRequestReplacesAWaitingOne() {
    LayoutRunner runner;
    QSignalSpy laidOut(&runner, &LayoutRunner::laidOut);
    runner.request(snapshotOf(NumberedNames(40), RandomWeights(40, 80, 1)), LayoutStyle::Force);
    runner.request(snapshotOf(NumberedNames(2), {}), LayoutStyle::Force);
    runner.request(snapshotOf(kNames, kWeights), LayoutStyle::Hierarchical);
    QVERIFY(runner.busy());
    // This macro processes events while it waits; the runner's signal is received in that time.
    QTRY_VERIFY_WITH_TIMEOUT(!runner.busy(), 20000);
    QCOMPARE(laidOut.count(), 1);
    const GraphDrawing drawing = laidOut.at(0).at(0).value<GraphDrawing>();
    QCOMPARE(int(drawing.nodes.size()), 4);
    QCOMPARE(laidOut.at(0).at(1).value<LayoutStyle>(), LayoutStyle::Hierarchical);
}

void TestGraphLayout::svgHoldsEveryLabel() {
    // The names contain characters that XML must escape, a Graphviz escape and a control character
    // that XML can't hold.
    const QStringList names{QStringLiteral("<b>fett</b>"), QStringLiteral("a & \"b\""),
                            QStringLiteral("\\N"), FromCodePage("\xC4\x80\x01")};
    const GraphDrawing drawing = LayOut(
        snapshotOf(names, {{0, 1, 12}, {1, 0, 12}, {2, 3, -4}, {3, 3, 9}}), LayoutStyle::Force);
    QStringList texts = svgTexts(DrawingSvg(drawing, 1));
    texts.sort();
    QStringList expected = names;
    // No control characters in XML; the replacement character comes from another
    // font, in a text of its own.
    expected.last() = FromCodePage("\xC4\x80");
    // The equal pair gives a single 12. Together that makes eight texts: four names, the
    // replacement character and three weights.
    expected << QString(QChar(0xFFFD)) << QStringLiteral("12") << QStringLiteral("-4")
             << QStringLiteral("9");
    expected.sort();
    QCOMPARE(texts, expected);
}

void TestGraphLayout::svgAndPngShowTheSameTexts_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<int>("shown");  // of the 4 names and 5 weights

    // kWeights has six weights but five lines, hence 4 + 5 = 9 texts at most.
    QTest::newRow("near: names and weights") << qreal(2) << 9;
    QTest::newRow("names, weights too small") << qreal(0.4) << 4;
    QTest::newRow("far: dots and lines") << qreal(0.1) << 0;
}

// Paints the same drawing at the same scale into the recorder and into an SVG and compares the
// texts of the two.
void TestGraphLayout::svgAndPngShowTheSameTexts() {
    QFETCH(qreal, scale);
    QFETCH(int, shown);
    const QString longName = QStringLiteral("Ein sehr langer Name, der nicht in den Knoten passt");
    const GraphDrawing drawing =
        LayOut(snapshotOf({QStringLiteral("A"), longName, QStringLiteral("C"), QStringLiteral("D")},
                          kWeights),
               LayoutStyle::Force);
    // The PNG's page as its painter paints it, and the SVG at that detail.
    TextRecorder png;
    {
        // The painter lives in a block of its own, so painting has ended before the recorder's
        // texts are read.
        QPainter painter(&png);
        painter.scale(scale, scale);
        PaintDrawing(painter, drawing, scale, DrawingArea(drawing));
    }
    QStringList svg = svgTexts(DrawingSvg(drawing, scale));
    png.texts.sort();
    svg.sort();
    // The lists are compared with each other and not with the names, so a long name may be
    // shortened, provided both outputs shorten it alike.
    QCOMPARE(svg, png.texts);
    QCOMPARE(int(svg.size()), shown);
    // An image has no texts to read back, so all that is checked is that one is made.
    QVERIFY(!DrawingImage(drawing, scale).isNull());
}

void TestGraphLayout::detailByZoom_data() {
    QTest::addColumn<qreal>("pixelsPerPoint");
    QTest::addColumn<int>("edges");
    QTest::addColumn<bool>("shapes");
    QTest::addColumn<bool>("names");
    QTest::addColumn<bool>("weights");
    QTest::addColumn<int>("alpha");

    // Going down in scale, weights disappear between 1 and 0.4, names between 0.4 and 0.3, and
    // shapes between 0.3 and 0.1. The rows don't fix the exact thresholds.
    QTest::newRow("at full size") << qreal(1) << 10 << true << true << true << 255;
    QTest::newRow("names still, weights not") << qreal(0.4) << 10 << true << true << false << 255;
    QTest::newRow("shapes without texts") << qreal(0.3) << 10 << true << false << false << 255;
    // Once nodes are dots, lines get fainter as their number grows: 160 for 2000, 96 for 20000 and
    // 56 for 100000.
    QTest::newRow("dots, few lines") << qreal(0.1) << 2000 << false << false << false << 160;
    QTest::newRow("dots, many lines") << qreal(0.1) << 20000 << false << false << false << 96;
    QTest::newRow("dots, 10^5 lines") << qreal(0.02) << 100000 << false << false << false << 56;
}

void TestGraphLayout::detailByZoom() {
    QFETCH(qreal, pixelsPerPoint);
    QFETCH(int, edges);
    QFETCH(bool, shapes);
    QFETCH(bool, names);
    QFETCH(bool, weights);
    QFETCH(int, alpha);
    const DrawingDetail detail = DetailFor(pixelsPerPoint, edges);
    QCOMPARE(detail.nodeShapes, shapes);
    // Edge curves and node shapes are expected to switch together, so they share a column.
    QCOMPARE(detail.edgeCurves, shapes);
    QCOMPARE(detail.nodeNames, names);
    QCOMPARE(detail.weights, weights);
    QCOMPARE(detail.lineAlpha, alpha);
}

void TestGraphLayout::aLargeGraphIsLaidOutByTheCommand() {
    QVERIFY(LargeLayoutAvailable(LayoutStyle::Force));
    // 100 nodes above the detailed limit, which takes the graph out of the detailed layout while
    // it must still fit the limits of LimitsFor.
    const int n = DetailedLimitsFor(LayoutStyle::Force).nodes + 100;
    std::vector<GraphWeight> weights = RandomWeights(n, 1500, 4);
    weights.push_back({3, 3, 7});  // a loop
    weights.push_back({0, 1, 9});  // a pair of equal weights
    weights.push_back({1, 0, 9});
    IntegerCells cells(2, 2);
    QStringList names = NumberedNames(n);
    // Quotes and a backslash have to survive the way to the command and back; the label is
    // compared with this name further down.
    names[2] = QStringLiteral("Mit \"Anführung\" und \\N");
    FillGraphCells(cells, names, weights);
    const std::optional<GraphToDraw> snapshot =
        TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force));
    QVERIFY(snapshot && !IsDetailed(*snapshot, LayoutStyle::Force));
    LayoutRunner runner;
    QSignalSpy laidOut(&runner, &LayoutRunner::laidOut);
    QSignalSpy failed(&runner, &LayoutRunner::failed);
    runner.request(*snapshot, LayoutStyle::Force);
    QTRY_VERIFY_WITH_TIMEOUT(!runner.busy(), 30000);
    QCOMPARE(failed.count(), 0);
    QCOMPARE(laidOut.count(), 1);
    const GraphDrawing drawing = laidOut.at(0).at(0).value<GraphDrawing>();
    QCOMPARE(int(drawing.nodes.size()), n);
    QCOMPARE(drawing.nodes[2].label, names[2]);
    // PlanEdges says how many lines the snapshot needs, with equal pairs already joined.
    QCOMPARE(drawing.edges.size(), PlanEdges(*snapshot).size());
    const QRectF inside = drawing.bounds.adjusted(-1, -1, 1, 1);
    for (const DrawnNode& node : drawing.nodes) QVERIFY(inside.contains(node.center));
    // Lines from ellipse to ellipse, their arrows ending on the node's outline.
    for (const DrawnEdge& edge : drawing.edges) {
        // A loop doesn't run between two outlines, and a line without an arrow has no tip to
        // measure.
        if (edge.from == edge.to || !edge.arrow) continue;
        // Much tighter than the 0.15 allowed in the small layout.
        QVERIFY(std::abs(outside(drawing.nodes[std::size_t(edge.to)], edge.arrowTip)) < 0.01);
        QVERIFY(std::abs(outside(drawing.nodes[std::size_t(edge.from)], edge.path.front())) < 0.01);
    }
    const DrawnEdge* pair = drawing.edgeFor(1, 0);
    // Asked for in the direction from 1 to 0, the pair must still be found as one line without an
    // arrow.
    QVERIFY(pair && !pair->arrow && pair->label == QStringLiteral("9"));
    QVERIFY(drawing.edgeFor(3, 3));
    // The weights added by hand are 7 and 9, so the 99 comes from the random ones. The field is
    // unsigned, and QCOMPARE wants the same type on both sides.
    QCOMPARE(drawing.largestMagnitude, 99u);
}

void TestGraphLayout::aLargeLayoutStops_data() {
    QTest::addColumn<bool>("timedOut");
    QTest::newRow("asked to stop") << false;
    QTest::newRow("out of time") << true;
}

// Starts a layout that can't finish in time and ends it either through the stop flag or through
// its time limit. In both cases LayOutLarge must throw LayoutStopped, and timedOut() must tell the
// two apart.
void TestGraphLayout::aLargeLayoutStops() {
    QFETCH(bool, timedOut);
    IntegerCells cells(2, 2);
    // dot's ranking of this takes far longer than the test waits.
    FillGraphCells(cells, NumberedNames(500), RandomWeights(500, 1500, 8));
    const std::optional<GraphToDraw> snapshot =
        TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Hierarchical));
    QVERIFY(snapshot);
    // Set by the timer in this thread and read by the layout in another, hence atomic.
    std::atomic<bool> stop{false};
    QElapsedTimer clock;
    clock.start();
    // Fires once the waiting macro below runs the event loop, about 300 ms after the start.
    if (!timedOut) QTimer::singleShot(300, [&stop] { stop = true; });
    bool stopped = false, outOfTime = false;
    // The stop comes through the event loop of this thread; the layout runs on another.
    const QFuture<int> running = InBackground([&] {
        try {
            LayOutLarge(*snapshot, LayoutStyle::Hierarchical, stop,
                        std::chrono::milliseconds(timedOut ? 400 : 20000));
        } catch (const LayoutStopped& error) {
            // Both flags are plain variables written by the background thread. They are read here
            // only after the future has finished.
            stopped = true;
            outOfTime = error.timedOut();
        }
        return 0;
    });
    QTRY_VERIFY_WITH_TIMEOUT(running.isFinished(), 10000);
    QVERIFY(stopped);
    QCOMPARE(outOfTime, timedOut);
    // The layout must give up soon after 300 or 400 ms, not merely at some time before the wait
    // runs out.
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
}

// Compares the hit test with a plain search through all lines, which is slow but simple enough to
// serve as the reference.
void TestGraphLayout::hitsAreTheNearest() {
    // A layout of the command, with lines across the whole drawing.
    IntegerCells cells(2, 2);
    const int n = DetailedLimitsFor(LayoutStyle::Force).nodes + 1;
    FillGraphCells(cells, NumberedNames(n), RandomWeights(n, 3000, 9));
    std::atomic<bool> stop{false};
    const GraphDrawing drawing = LayOutLarge(*TakeGraphToDraw(cells, LimitsFor(LayoutStyle::Force)),
                                             LayoutStyle::Force, stop);
    const DrawingHits hits(drawing);
    for (std::size_t i = 0; i < drawing.nodes.size(); ++i) {
        const int hit = hits.nodeAt(drawing.nodes[i].center, 0);
        QVERIFY(hit >= int(i));  // it, or one drawn over it
    }
    // Points all over: the line found is the nearest there is, by looking at all.
    QRandomGenerator random(5);
    // Used both as the starting value of the search and as the reach given to edgeAt, so the two
    // look for lines within the same distance.
    const qreal reach = 20;
    for (int k = 0; k < 400; ++k) {
        // The generator has a fixed seed, so a failing point turns up again on the next run.
        const QPointF p(random.bounded(drawing.bounds.width()),
                        random.bounded(drawing.bounds.height()));
        qreal best = reach;
        int nearest = -1;
        for (std::size_t e = 0; e < drawing.edges.size(); ++e) {
            const DrawnEdge& edge = drawing.edges[e];
            const QPointF a = edge.path.front(), b = edge.arrow ? edge.arrowTip : edge.path.back();
            const QPointF ab = b - a;
            const qreal length2 = QPointF::dotProduct(ab, ab);
            // The position along the line closest to p, kept between its ends. For a line from 0,
            // 0 to 10, 0 and p at 13, 4 it is 1.3, cut to 1, and the distance is 5 to the end
            // point. A line of length 0 is measured from its start.
            const qreal t =
                length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0;
            const qreal d = distance(p, a + t * ab);
            // Loops are left out because the straight line between their ends says nothing about
            // where they run.
            if (edge.from != edge.to && d < best) {
                best = d;
                nearest = int(e);
            }
        }
        const int hit = hits.edgeAt(p, reach, false);
        if (nearest < 0) continue;  // a loop may still be near
        QVERIFY2(hit >= 0, qPrintable(QStringLiteral("nothing at %1, %2").arg(p.x()).arg(p.y())));
        const DrawnEdge& found = drawing.edges[std::size_t(hit)];
        // A loop may be nearer than the line found above, and its distance isn't known here.
        if (found.from == found.to) continue;
        // Of lines equally near (meeting at a node) any may answer.
        const QPointF a = found.path.front(), b = found.arrow ? found.arrowTip : found.path.back();
        const QPointF ab = b - a;
        const qreal t =
            std::clamp(QPointF::dotProduct(p - a, ab) / QPointF::dotProduct(ab, ab), 0.0, 1.0);
        // Distances are compared, not indexes, with a little room for rounding.
        QVERIFY2(std::abs(distance(p, a + t * ab) - best) < 1e-6, qPrintable(QString::number(hit)));
    }
}

// Builds the drawing by hand, without a layout, and measures its SVG against the size of a DOT
// file of the same graph.
void TestGraphLayout::aLargeSvgStaysSmall() {
    // 10^4 nodes and 10^5 lines, as a fitted view shows them: dots and thin lines.
    const int n = 9999;
    GraphDrawing drawing;
    drawing.bounds = QRectF(0, 0, 30000, 30000);
    QRandomGenerator random(3);
    for (int i = 0; i < n; ++i)
        drawing.nodes.push_back({QPointF(random.bounded(30000.0), random.bounded(30000.0)),
                                 QSizeF(80, 36), QStringLiteral("Knoten %1").arg(i + 1)});
    std::vector<GraphWeight> weights = RandomWeights(n, 100000, 6);
    for (const GraphWeight& w : weights) {
        // The path, the arrow tip and the label's centre start empty and are set just below, since
        // they depend on both nodes.
        DrawnEdge edge{w.from, w.to, w.weight, QString::number(w.weight), true, {}, {}, {}};
        const QPointF a = drawing.nodes[std::size_t(w.from)].center;
        const QPointF b = drawing.nodes[std::size_t(w.to)].center;
        // A straight line as one cubic segment, with the control points on its ends. That keeps
        // the form of a start point and three points per segment.
        edge.path = {a, a, b, b};
        edge.arrowTip = b;
        edge.labelCenter = (a + b) / 2;
        // No layout runs here, so the largest magnitude has to be kept up to date by hand.
        drawing.largestMagnitude = std::max(drawing.largestMagnitude, uint32_t(std::abs(w.weight)));
        drawing.edges.push_back(edge);
    }
    // The DOT file the program writes of the same graph: a line per node and per weight.
    qsizetype dot = 12;
    // The text is plain ASCII, so its length in characters is also its size in bytes. The line for
    // the first node takes 25.
    for (int i = 0; i < n; ++i)
        dot += QStringLiteral("  n%1 [label=\"Knoten %2\"];\n").arg(i + 1).arg(i + 1).size();
    for (const GraphWeight& w : weights)
        dot += QStringLiteral("  n%1 -> n%2 [label=\"%3\"];\n")
                   .arg(w.from + 1)
                   .arg(w.to + 1)
                   .arg(w.weight)
                   .size();
    // Fitting 30000 units into 500 pixels needs a scale of about 0.017 or less, far below the 0.1
    // at which shapes and texts are already gone.
    const qreal fitted = FitScale(drawing, QSizeF(700, 500));
    const QByteArray svg = DrawingSvg(drawing, fitted);
    qInfo("SVG %lld bytes, DOT %lld bytes", qlonglong(svg.size()), qlonglong(dot));
    QVERIFY(svg.size() <= dot * 3 / 2);
    // An SVG without any lines would pass the size check too, so their presence is tested
    // separately.
    QVERIFY(svg.contains("<path"));
}

// Supplies main with an application object, which the fonts, timers and event loop used above
// depend on. The moc output is included below because the Q_OBJECT class is defined in a source
// file and not in a header.
QTEST_MAIN(TestGraphLayout)
#include "tst_graphlayout.moc"
