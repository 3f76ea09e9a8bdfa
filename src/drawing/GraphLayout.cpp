#include "drawing/GraphLayout.h"

#include <graphviz/cgraph.h>
#include <graphviz/gvc.h>

#include <QMutex>
#include <QMutexLocker>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/MatrixStatistics.h"
#include "document/WorkerPool.h"

namespace {

// Graphviz keeps its state in globals, the context's plugins among them: one call
// at a time, from whichever thread, on the one context of the process.
QMutex& graphvizMutex() {
    static QMutex mutex;
    return mutex;
}

GVC_t* context() {
    // Made once and kept for the whole process: loading the plugins' configuration
    // costs more than a small layout.
    static GVC_t* gvc = [] {
        agseterr(AGERR);  // warnings (overlaps, font estimates) are no concern of the user
        return gvContext();
    }();
    return gvc;
}

// The engines: neato's stress majorisation gives the most even drawings of small
// graphs and starts from given positions; dot draws in ranks.
const char* engineName(LayoutStyle style) {
    return style == LayoutStyle::Force ? "neato" : "dot";
}

// cgraph takes its strings as char* but copies them.
char* cstr(const char* text) {
    return const_cast<char*>(text);
}

// A label as Graphviz reads it for a plain (not HTML-like) label: only the
// backslash starts an escape (\N, \n, \l, ...), so a doubled one stands for
// itself. A NUL would end the C string.
QByteArray plainLabel(const QString& text) {
    QByteArray utf8 = text.toUtf8();
    utf8.replace('\0', QByteArray());
    utf8.replace("\\", "\\\\");
    return utf8;
}

void set(void* object, const char* name, const QByteArray& value) {
    agsafeset(object, cstr(name), cstr(value.constData()), cstr(""));
}

constexpr qsizetype kLongestLabel = 60;

// Where a label may go beside an edge's line, best first: to the left of its
// direction (y grows downwards) at the middle, so the labels of two opposite lines
// go to different sides, then to the right, then nearer either end. Each is far
// enough for the label not to touch the line.
std::vector<QPointF> besideLine(const DrawnEdge& edge) {
    // The line as a polyline, eight steps a piece.
    std::vector<QPointF> points{edge.path.front()};
    for (std::size_t i = 0; i + 3 < edge.path.size(); i += 3) {
        const QPointF p0 = edge.path[i], p1 = edge.path[i + 1], p2 = edge.path[i + 2],
                      p3 = edge.path[i + 3];
        for (int step = 1; step <= 8; ++step) {
            const qreal t = step / 8.0, u = 1 - t;
            points.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 +
                             t * t * t * p3);
        }
    }
    qreal total = 0;
    for (std::size_t i = 1; i < points.size(); ++i)
        total += std::hypot(points[i].x() - points[i - 1].x(), points[i].y() - points[i - 1].y());
    // About the size the label takes: digits are some 0.56 of the font size wide.
    const qreal halfWidth = 0.3 * EdgeFontSize * qreal(edge.label.size()) + 3;
    const qreal halfHeight = 0.6 * EdgeFontSize + 1;
    std::vector<QPointF> places;
    for (const qreal share : {0.5, 0.3, 0.7}) {
        QPointF at = points.front(), along;
        qreal walked = 0;
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPointF d = points[i] - points[i - 1];
            const qreal length = std::hypot(d.x(), d.y());
            if (length == 0) continue;
            if (walked + length >= total * share) {
                at = points[i - 1] + d * ((total * share - walked) / length);
                along = d / length;
                break;
            }
            walked += length;
        }
        if (along.isNull()) return {at + QPointF(0, -EdgeFontSize)};
        const QPointF normal(along.y(), -along.x());
        const QPointF off =
            normal * (std::abs(normal.x()) * halfWidth + std::abs(normal.y()) * halfHeight);
        places.push_back(at + off);
        places.push_back(at - off);
    }
    return places;
}

// The first of the places for an edge's label where it covers no node, or the
// first place.
QPointF freePlace(const std::vector<QPointF>& places, const DrawnEdge& edge,
                  const std::vector<DrawnNode>& nodes) {
    const QSizeF size(0.6 * EdgeFontSize * qreal(edge.label.size()) + 4, 1.2 * EdgeFontSize);
    for (const QPointF& place : places) {
        const QRectF label(place - QPointF(size.width(), size.height()) / 2, size);
        const bool free = std::none_of(nodes.begin(), nodes.end(), [&label](const DrawnNode& node) {
            return label.intersects(QRectF(
                node.center - QPointF(node.size.width(), node.size.height()) / 2, node.size));
        });
        if (free) return place;
    }
    return places.front();
}

}  // namespace

DrawingLimits LimitsFor(LayoutStyle style) {
    // The multiscale force layout places every graph the grid can hold within
    // seconds, as long as its lines stay within a few hundred thousand. dot's
    // ranking grows much faster than its edges: beyond about 500 nodes and 1500
    // lines it takes longer than a layout may.
    return style == LayoutStyle::Force ? DrawingLimits{9999, 200000} : DrawingLimits{500, 1500};
}

DrawingLimits DetailedLimitsFor(LayoutStyle style) {
    // Beyond these neato's stress majorisation with a label on every edge, and
    // dot's ranking with its routed splines, take longer than a user waits.
    return style == LayoutStyle::Force ? DrawingLimits{500, 2000} : DrawingLimits{150, 400};
}

bool IsDetailed(const GraphToDraw& snapshot, LayoutStyle style) {
    const DrawingLimits limits = DetailedLimitsFor(style);
    return int(snapshot.names.size()) <= limits.nodes && snapshot.lines <= limits.edges;
}

std::optional<GraphToDraw> TakeGraphToDraw(const IntegerCells& cells, DrawingLimits limits) {
    const int n = cells.valueCols();
    if (n > limits.nodes || n != cells.valueRows()) return std::nullopt;
    GraphToDraw snapshot;
    snapshot.names.reserve(std::size_t(n));
    for (int r = 0; r < n; ++r) snapshot.names.push_back(cells.text(0, r + cells.fixedRows()));
    // A symmetric matrix is an undirected graph, whose limit counts each pair of
    // mirror images once; beyond twice the limit no count fits.
    const std::size_t most = 2 * std::size_t(limits.edges);
    const int32_t* values = cells.values();
    const std::size_t stride = std::size_t(n);
    // Rows in bands on the pool, each band's edges apart; the bands stop once
    // there are more weights than any count fits.
    std::atomic<std::size_t> weights{0};
    std::atomic<std::size_t> pairs{0};
    std::atomic<bool> symmetric{true};
    std::atomic<bool> tooMany{false};
    std::mutex mutex;
    std::vector<std::pair<std::size_t, std::vector<GraphToDraw::Edge>>> bands;
    WorkerPool::ForRanges(std::size_t(n), 64, [&](std::size_t begin, std::size_t end) {
        std::vector<GraphToDraw::Edge> edges;
        std::size_t bandPairs = 0;
        bool bandSymmetric = true;
        for (std::size_t r = begin; r < end && !tooMany.load(std::memory_order_relaxed); ++r) {
            const int32_t* row = values + r * stride;
            const std::size_t before = edges.size();
            for (std::size_t c = 0; c < stride; ++c) {
                if (row[c] == 0) continue;
                edges.push_back({int(r), int(c), row[c]});
                bandSymmetric = bandSymmetric && values[c * stride + r] == row[c];
                bandPairs += c >= r;
            }
            const std::size_t added = edges.size() - before;
            if (weights.fetch_add(added, std::memory_order_relaxed) + added > most)
                tooMany.store(true, std::memory_order_relaxed);
        }
        pairs.fetch_add(bandPairs);
        if (!bandSymmetric) symmetric.store(false);
        std::lock_guard lock(mutex);
        bands.emplace_back(begin, std::move(edges));
    });
    if (tooMany.load()) return std::nullopt;
    const std::size_t counted = symmetric.load() ? pairs.load() : weights.load();
    if (counted > std::size_t(limits.edges)) return std::nullopt;
    std::sort(bands.begin(), bands.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    snapshot.edges.reserve(weights.load());
    for (const auto& band : bands)
        snapshot.edges.insert(snapshot.edges.end(), band.second.begin(), band.second.end());
    snapshot.lines = int(counted);
    return snapshot;
}

QString TooLargeText(LayoutStyle style, int nodes, int edges) {
    const QString counts =
        QStringLiteral("(%1, %2)")
            .arg(Counted(nodes, "Knoten", "Knoten"), Counted(edges, "Kante", "Kanten"));
    if (style == LayoutStyle::Hierarchical && nodes <= LimitsFor(LayoutStyle::Force).nodes &&
        edges <= LimitsFor(LayoutStyle::Force).edges)
        return QStringLiteral(
                   "Der Graph ist zu groß für eine hierarchische Zeichnung %1: Die Anordnung "
                   "in Rängen bräuchte länger als 30 Sekunden. \u201EKräfte\u201C zeichnet ihn.")
            .arg(counts);
    return QStringLiteral(
               "Der Graph ist zu groß für eine lesbare Zeichnung %1. "
               "Die Übersicht zeigt ihn ganz.")
        .arg(counts);
}

const DrawnEdge* GraphDrawing::edgeFor(int from, int to) const {
    for (const DrawnEdge& edge : edges)
        if ((edge.from == from && edge.to == to) ||
            (!edge.arrow && edge.from == to && edge.to == from))
            return &edge;
    return nullptr;
}

ArrowHead ArrowHeadOf(const DrawnEdge& edge) {
    const QPointF base = edge.path.back();
    const QPointF along = edge.arrowTip - base;
    // Graphviz leaves 10 points for the head; its base is as wide as 2/3 of that.
    const qreal length = std::hypot(along.x(), along.y());
    const QPointF across =
        length > 0 ? QPointF(-along.y(), along.x()) * (10.0 / 3.0 / length) : QPointF();
    return {edge.arrowTip, base + across, base - across};
}

bool LayoutEnginesAvailable() {
    QMutexLocker lock(&graphvizMutex());
    GVC_t* gvc = context();
    if (!gvc) return false;
    for (LayoutStyle style : {LayoutStyle::Force, LayoutStyle::Hierarchical}) {
        Agraph_t* graph = agopen(cstr("probe"), Agdirected, nullptr);
        agnode(graph, cstr("a"), 1);
        const bool laidOut = gvLayout(gvc, graph, engineName(style)) == 0;
        if (laidOut) gvFreeLayout(gvc, graph);
        agclose(graph);
        if (!laidOut) return false;
    }
    return true;
}

std::vector<PlannedEdge> PlanEdges(const GraphToDraw& snapshot) {
    std::unordered_map<uint64_t, int32_t> weights;
    weights.reserve(snapshot.edges.size());
    auto key = [](int from, int to) { return (uint64_t(uint32_t(from)) << 32) | uint32_t(to); };
    for (const GraphToDraw::Edge& edge : snapshot.edges)
        weights.emplace(key(edge.from, edge.to), edge.weight);
    std::vector<PlannedEdge> planned;
    planned.reserve(snapshot.edges.size());
    for (const GraphToDraw::Edge& edge : snapshot.edges) {
        bool twoWay = false;
        if (edge.from != edge.to) {
            const auto opposite = weights.find(key(edge.to, edge.from));
            twoWay = opposite != weights.end() && opposite->second == edge.weight;
        }
        if (twoWay && edge.from > edge.to) continue;
        planned.push_back({edge.from, edge.to, edge.weight, !twoWay});
    }
    return planned;
}

QPointF LabelPlace(const DrawnEdge& edge, const std::vector<DrawnNode>* nodes) {
    const std::vector<QPointF> places = besideLine(edge);
    return nodes ? freePlace(places, edge, *nodes) : places.front();
}

QString ShownName(const QString& name) {
    return name.size() > kLongestLabel ? name.left(kLongestLabel) + QChar(0x2026) : name;
}

namespace {

// The graph for Graphviz's library: a node per node, named by its number, an
// edge per planned line. start, when given, is where neato begins.
Agraph_t* buildGraph(const std::vector<QString>& labels, const std::vector<PlannedEdge>& planned,
                     LayoutStyle style, const std::vector<QPointF>& start,
                     std::vector<Agnode_t*>& nodes, std::vector<Agedge_t*>& edges) {
    const int n = int(labels.size());
    const bool fromStart = !start.empty();
    Agraph_t* graph = agopen(cstr("Graph"), Agdirected, nullptr);
    agattr(graph, AGRAPH, cstr("overlap"), cstr("false"));
    agattr(graph, AGRAPH, cstr("outputorder"), cstr("edgesfirst"));
    if (style == LayoutStyle::Force) {
        // Straight lines: routing splines around the nodes takes minutes at a few
        // hundred nodes. Opposite edges still get lines of their own.
        agattr(graph, AGRAPH, cstr("splines"), cstr("line"));
        agattr(graph, AGRAPH, cstr("pack"), cstr("true"));
        agattr(graph, AGRAPH, cstr("sep"), cstr("+8"));
    } else {
        agattr(graph, AGRAPH, cstr("nslimit"), cstr("4"));
        agattr(graph, AGRAPH, cstr("mclimit"), cstr("0.5"));
    }
    agattr(graph, AGNODE, cstr("shape"), cstr("ellipse"));
    agattr(graph, AGNODE, cstr("fontname"), cstr("Helvetica"));
    agattr(graph, AGNODE, cstr("fontsize"), cstr("14"));
    agattr(graph, AGNODE, cstr("label"), cstr(""));
    if (fromStart) agattr(graph, AGNODE, cstr("pos"), cstr(""));
    agattr(graph, AGEDGE, cstr("fontname"), cstr("Helvetica"));
    agattr(graph, AGEDGE, cstr("fontsize"), cstr("12"));
    agattr(graph, AGEDGE, cstr("label"), cstr(""));
    agattr(graph, AGEDGE, cstr("dir"), cstr("forward"));

    nodes.assign(std::size_t(n), nullptr);
    for (int i = 0; i < n; ++i) {
        Agnode_t* node = agnode(graph, cstr(QByteArray::number(i).constData()), 1);
        set(node, "label", plainLabel(labels[std::size_t(i)]));
        if (fromStart) {
            // Input positions are in inches, y growing upwards.
            const QPointF& p = start[std::size_t(i)];
            set(node, "pos",
                QByteArray::number(p.x() / 72, 'f', 4) + ',' +
                    QByteArray::number(-p.y() / 72, 'f', 4));
        }
        nodes[std::size_t(i)] = node;
    }
    edges.clear();
    edges.reserve(planned.size());
    for (const PlannedEdge& edge : planned) {
        Agedge_t* drawn =
            agedge(graph, nodes[std::size_t(edge.from)], nodes[std::size_t(edge.to)], nullptr, 1);
        // dot ranks every edge label as a node of its own, which takes ten times
        // as long; its labels are placed beside the lines afterwards instead.
        if (style == LayoutStyle::Force) set(drawn, "label", QByteArray::number(edge.weight));
        if (!edge.arrow) set(drawn, "dir", "none");
        edges.push_back(drawn);
    }
    return graph;
}

// The drawing as Graphviz laid it out, in points, y growing downwards.
GraphDrawing readDrawing(Agraph_t* graph, const std::vector<QString>& labels,
                         const std::vector<PlannedEdge>& planned,
                         const std::vector<Agnode_t*>& nodes, const std::vector<Agedge_t*>& edges) {
    const boxf bb = GD_bb(graph);
    auto toDrawing = [&bb](pointf p) { return QPointF(p.x - bb.LL.x, bb.UR.y - p.y); };
    GraphDrawing drawing;
    drawing.bounds = QRectF(0, 0, bb.UR.x - bb.LL.x, bb.UR.y - bb.LL.y);
    drawing.nodes.reserve(nodes.size());
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        Agnode_t* node = nodes[i];
        drawing.nodes.push_back({toDrawing(ND_coord(node)),
                                 QSizeF(ND_width(node) * 72, ND_height(node) * 72), labels[i]});
    }
    drawing.edges.reserve(planned.size());
    for (std::size_t k = 0; k < planned.size(); ++k) {
        const PlannedEdge& edge = planned[k];
        drawing.largestMagnitude = std::max(drawing.largestMagnitude, WeightMagnitude(edge.weight));
        DrawnEdge drawn{edge.from,  edge.to, edge.weight, QString::number(edge.weight),
                        edge.arrow, {},      {},          {}};
        bool tipSet = false;
        if (const splines* spl = ED_spl(edges[k])) {
            for (int b = 0; b < spl->size; ++b) {
                const bezier& piece = spl->list[b];
                // Pieces join end to start; the first point of a later one is not
                // repeated.
                for (int p = drawn.path.empty() ? 0 : 1; p < piece.size; ++p)
                    drawn.path.push_back(toDrawing(piece.list[p]));
                if (piece.eflag) {
                    drawn.arrowTip = toDrawing(piece.ep);
                    tipSet = true;
                }
            }
        }
        if (drawn.path.empty()) {
            const QPointF a = drawing.nodes[std::size_t(edge.from)].center;
            const QPointF b = drawing.nodes[std::size_t(edge.to)].center;
            drawn.path = {a, a, b, b};
        }
        if (drawn.arrow && !tipSet) drawn.arrowTip = drawn.path.back();
        const textlabel_t* label = ED_label(edges[k]);
        drawn.labelCenter =
            label && label->set ? toDrawing(label->pos) : LabelPlace(drawn, &drawing.nodes);
        drawing.edges.push_back(std::move(drawn));
    }
    return drawing;
}

}  // namespace

GraphDrawing LayOut(const GraphToDraw& snapshot, LayoutStyle style,
                    const std::vector<QPointF>& start) {
    const std::vector<PlannedEdge> planned = PlanEdges(snapshot);
    const std::size_t n = snapshot.names.size();
    const bool fromStart = style == LayoutStyle::Force && start.size() == n && n > 0;
    // A name of a few hundred characters makes a node wider than any window; the
    // drawing shows its beginning.
    std::vector<QString> labels;
    labels.reserve(n);
    for (const QString& name : snapshot.names) labels.push_back(ShownName(name));

    QMutexLocker lock(&graphvizMutex());
    GVC_t* gvc = context();
    if (!gvc) throw std::runtime_error("Graphviz lässt sich nicht starten.");
    std::vector<Agnode_t*> nodes;
    std::vector<Agedge_t*> edges;
    Agraph_t* graph = buildGraph(labels, planned, style, fromStart ? start : std::vector<QPointF>{},
                                 nodes, edges);
    if (gvLayout(gvc, graph, engineName(style)) != 0) {
        agclose(graph);
        throw std::runtime_error(
            QStringLiteral("Graphviz kann den Graphen nicht anordnen (Verfahren \u201E%1\u201C).")
                .arg(QLatin1String(engineName(style)))
                .toStdString());
    }
    GraphDrawing drawing = readDrawing(graph, labels, planned, nodes, edges);
    gvFreeLayout(gvc, graph);
    agclose(graph);
    return drawing;
}
