#include "drawing/LargeLayout.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <charconv>
#include <cmath>

#include "document/IntegerText.h"

namespace {

// Beyond this many nodes, sfdp's careful removal of overlaps takes longer than the
// layout itself (half a minute at 10^4 nodes); the drawing is scaled up evenly
// instead until no nodes overlap, which costs a second.
constexpr int kMostNodesWithoutOverlap = 2500;

// The width of the ellipse around a name, in points, as Graphviz makes it for
// Helvetica at 14 points: the text's width times the square root of 2, some 0.56
// of the font size a character, and at least three quarters of an inch.
qreal NodeWidthFor(const QString& name) {
    return std::max(54.0, (0.56 * NodeFontSize * qreal(name.size()) + 16) * 1.4142);
}

// The point where the line from the centre of node towards `towards` leaves its
// ellipse.
QPointF border(const DrawnNode& node, QPointF towards) {
    const QPointF d = towards - node.center;
    const qreal rx = node.size.width() / 2, ry = node.size.height() / 2;
    const qreal q = d.x() * d.x() / (rx * rx) + d.y() * d.y() / (ry * ry);
    if (q <= 1e-12) return node.center;
    return node.center + d / std::sqrt(q);
}

// A straight line between two nodes, or a loop above a node; with an arrow, it
// ends where a head of 10 points begins.
void shapeEdge(DrawnEdge& edge, const DrawnNode& from, const DrawnNode& to) {
    if (edge.from == edge.to) {
        const QPointF c = from.center;
        const qreal rx = from.size.width() / 2, ry = from.size.height() / 2;
        const QPointF a = c + QPointF(-rx / 3, -ry * 0.95);
        const QPointF tip = c + QPointF(rx / 3, -ry * 0.95);
        const QPointF end = tip + QPointF(0, -10);
        edge.path = {a, c + QPointF(-rx, -3 * ry), c + QPointF(rx, -3 * ry), end};
        edge.arrowTip = tip;
        return;
    }
    const QPointF a = border(from, to.center);
    const QPointF b = border(to, from.center);
    QPointF end = b;
    if (edge.arrow) {
        const QPointF d = b - a;
        const qreal length = std::hypot(d.x(), d.y());
        end = length > 10 ? b - d * (10 / length) : a;
        edge.arrowTip = b;
    }
    edge.path = {a, a, end, end};
}

double number(const char*& at, const char* end) {
    while (at < end && *at == ' ') ++at;
    double value = 0;
    const auto [next, error] = std::from_chars(at, end, value);
    if (error != std::errc()) throw std::runtime_error("Graphviz' Ausgabe ist nicht lesbar.");
    at = next;
    return value;
}

}  // namespace

QString LargeLayoutCommand(LayoutStyle style) {
    return style == LayoutStyle::Force ? QStringLiteral("sfdp") : QStringLiteral("dot");
}

bool LargeLayoutAvailable(LayoutStyle style) {
    return !QStandardPaths::findExecutable(LargeLayoutCommand(style)).isEmpty();
}

QByteArray LargeLayoutInput(const GraphToDraw& snapshot, LayoutStyle style,
                            const std::vector<PlannedEdge>& planned) {
    const int n = int(snapshot.names.size());
    QByteArray out;
    out.reserve(qsizetype(n) * 24 + qsizetype(planned.size()) * 16 + 256);
    out += "digraph G {\n";
    // No edges routed: the view draws them straight.
    out += "graph [splines=false outputorder=edgesfirst";
    if (style == LayoutStyle::Force) {
        out += n <= kMostNodesWithoutOverlap ? " overlap=prism" : " overlap=scale";
    } else {
        // dot's ranking with the least of its refinements.
        out += " nslimit=1 nslimit1=1 mclimit=0.1 remincross=false";
    }
    // The nodes are sized here for their names, so that neither the names nor
    // Graphviz's reading of them can upset the output read back.
    out += "];\nnode [shape=ellipse fixedsize=true label=\"\" height=0.5];\n";
    for (int i = 0; i < n; ++i) {
        out += QByteArray::number(i);
        out += " [width=";
        out += QByteArray::number(NodeWidthFor(ShownName(snapshot.names[std::size_t(i)])) / 72, 'f',
                                  3);
        out += "];\n";
    }
    for (const PlannedEdge& edge : planned) {
        out += QByteArray::number(edge.from);
        out += " -> ";
        out += QByteArray::number(edge.to);
        out += ";\n";
    }
    out += "}\n";
    return out;
}

GraphDrawing ReadLargeLayout(QByteArrayView plain, const GraphToDraw& snapshot,
                             const std::vector<PlannedEdge>& planned) {
    const int n = int(snapshot.names.size());
    GraphDrawing drawing;
    drawing.nodes.resize(std::size_t(n));
    std::vector<bool> placed(std::size_t(n), false);
    qreal height = -1;
    const char* at = plain.data();
    const char* const end = at + plain.size();
    int placedCount = 0;
    while (at < end) {
        const char* lineEnd = std::find(at, end, '\n');
        const QByteArrayView line(at, lineEnd - at);
        if (line.startsWith("graph ")) {
            const char* p = at + 6;
            number(p, lineEnd);  // the scale, 1
            const double w = number(p, lineEnd), h = number(p, lineEnd);
            drawing.bounds = QRectF(0, 0, w * 72, h * 72);
            height = h * 72;
        } else if (line.startsWith("node ")) {
            if (height < 0) throw std::runtime_error("Graphviz' Ausgabe ist nicht lesbar.");
            const char* p = at + 5;
            const double id = number(p, lineEnd);
            const double x = number(p, lineEnd), y = number(p, lineEnd);
            const double w = number(p, lineEnd), h = number(p, lineEnd);
            const int i = int(id);
            if (i < 0 || i >= n || placed[std::size_t(i)] || double(i) != id)
                throw std::runtime_error("Graphviz' Ausgabe ist nicht lesbar.");
            placed[std::size_t(i)] = true;
            ++placedCount;
            drawing.nodes[std::size_t(i)] = {QPointF(x * 72, height - y * 72),
                                             QSizeF(w * 72, h * 72),
                                             ShownName(snapshot.names[std::size_t(i)])};
        }
        at = lineEnd + 1;
    }
    if (placedCount != n) throw std::runtime_error("Graphviz' Ausgabe ist unvollständig.");
    drawing.edges.reserve(planned.size());
    for (const PlannedEdge& edge : planned) {
        drawing.largestMagnitude = std::max(drawing.largestMagnitude, WeightMagnitude(edge.weight));
        DrawnEdge drawn{edge.from,  edge.to, edge.weight, QString::number(edge.weight),
                        edge.arrow, {},      {},          {}};
        shapeEdge(drawn, drawing.nodes[std::size_t(edge.from)],
                  drawing.nodes[std::size_t(edge.to)]);
        drawn.labelCenter = LabelPlace(drawn);
        drawing.edges.push_back(std::move(drawn));
    }
    return drawing;
}

GraphDrawing LayOutLarge(const GraphToDraw& snapshot, LayoutStyle style,
                         const std::atomic<bool>& stop, std::chrono::milliseconds limit) {
    QElapsedTimer clock;
    clock.start();
    const std::vector<PlannedEdge> planned = PlanEdges(snapshot);
    const QString command = QStandardPaths::findExecutable(LargeLayoutCommand(style));
    if (command.isEmpty())
        throw std::runtime_error(
            QStringLiteral("Graphviz\u2019 Befehl \u201E%1\u201C ist nicht installiert.")
                .arg(LargeLayoutCommand(style))
                .toStdString());
    QTemporaryDir dir;
    if (!dir.isValid())
        throw std::runtime_error("Für die Anordnung lässt sich keine Datei anlegen.");
    const QString input = dir.filePath(QStringLiteral("graph.dot"));
    const QString output = dir.filePath(QStringLiteral("graph.plain"));
    {
        QFile file(input);
        const QByteArray dot = LargeLayoutInput(snapshot, style, planned);
        if (!file.open(QIODevice::WriteOnly) || file.write(dot) != dot.size())
            throw std::runtime_error("Für die Anordnung lässt sich keine Datei anlegen.");
    }
    QProcess process;
    // Warnings (overlaps, font estimates) are no concern of the user, but a full
    // pipe would stop the command.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(dir.filePath(QStringLiteral("errors.txt")));
    process.start(command, {QStringLiteral("-Tplain"), QStringLiteral("-o"), output, input});
    if (!process.waitForStarted())
        throw std::runtime_error(
            QStringLiteral("Graphviz\u2019 Befehl \u201E%1\u201C startet nicht.")
                .arg(LargeLayoutCommand(style))
                .toStdString());
    // The child is watched in short steps, so that a request to stop ends it at once.
    while (!process.waitForFinished(20)) {
        const bool timedOut = clock.elapsed() >= limit.count();
        if (stop.load() || timedOut) {
            process.kill();
            process.waitForFinished(-1);
            throw LayoutStopped(timedOut && !stop.load());
        }
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw std::runtime_error(
            QStringLiteral("Graphviz kann den Graphen nicht anordnen (Verfahren \u201E%1\u201C).")
                .arg(LargeLayoutCommand(style))
                .toStdString());
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("Graphviz hat keine Anordnung geschrieben.");
    const QByteArray plain = file.readAll();
    return ReadLargeLayout(plain, snapshot, planned);
}
