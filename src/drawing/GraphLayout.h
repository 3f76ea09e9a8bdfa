#pragma once

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class IntegerCells;

// The graph as the matrix grid holds it at one moment, copied so that a layout can
// run on another thread while the grid is edited.
struct GraphToDraw {
    struct Edge {
        int from;  // row node, from 0
        int to;    // column node, from 0
        int32_t weight;
    };
    std::vector<QString> names;  // one per node, as the grid's header shows it
    std::vector<Edge> edges;     // every weight that is not 0, row after row
    int lines = 0;               // the edges as the limits count them
};

// Sizes of graphs in nodes and lines: two opposite edges of equal weight are one
// line, as the drawing shows them.
struct DrawingLimits {
    int nodes;
    int edges;
};
enum class LayoutStyle { Force, Hierarchical };
// The largest graph drawn at all.
DrawingLimits LimitsFor(LayoutStyle style);
// The largest graph laid out with its weights as labels, inside the program; a
// larger one is laid out by Graphviz's own command (LargeLayout.h), without labels.
DrawingLimits DetailedLimitsFor(LayoutStyle style);
bool IsDetailed(const GraphToDraw& snapshot, LayoutStyle style);

// Copies the graph of a matrix grid (value cell (c + 2, r + 2) is the weight of the
// edge from node r to node c), or nothing when it has more nodes or edges than
// limits allow. The edges of a symmetric matrix are counted as pairs (a loop
// once), those of any other matrix one by one. The rows are copied in bands on
// the worker pool.
std::optional<GraphToDraw> TakeGraphToDraw(const IntegerCells& cells, DrawingLimits limits);

// The German text of the view for a graph too large to draw.
QString TooLargeText(LayoutStyle style, int nodes, int edges);

// A laid-out graph in points, y growing downwards, inside bounds.
struct DrawnNode {
    QPointF center;
    QSizeF size;    // of the ellipse
    QString label;  // the name, its first 60 characters and "…" when longer
};
struct DrawnEdge {
    int from;  // node, from 0; the row node of the weight
    int to;    // the column node
    int32_t weight;
    QString label;
    // An arrow from `from` to `to`; false for the one line that stands for two
    // opposite edges of equal weight.
    bool arrow;
    // A cubic Bézier curve: the start, then three points (two controls and the end)
    // for every piece. With an arrow it ends where the arrowhead begins.
    std::vector<QPointF> path;
    QPointF arrowTip;
    QPointF labelCenter;
};
struct GraphDrawing {
    QRectF bounds;
    std::vector<DrawnNode> nodes;
    std::vector<DrawnEdge> edges;
    // The largest magnitude of any weight, which the colours by weight reach up to.
    uint32_t largestMagnitude = 0;
    // The edge that stands for the weight of row node `from` to column node `to`.
    const DrawnEdge* edgeFor(int from, int to) const;
};

// How the drawing is shown: the font sizes Graphviz sized the nodes and labels for,
// and the white margin around the bounds, in points.
inline constexpr qreal NodeFontSize = 14;
inline constexpr qreal EdgeFontSize = 12;
inline constexpr qreal DrawingMargin = 8;

// Colours as 0xRRGGBB: negative weights in blue, as in the overview, the others in
// near black; nodes filled in a light yellow.
inline constexpr uint32_t NodeFill = 0xFFF8DC;
inline uint32_t EdgeColor(const DrawnEdge& edge) {
    return edge.weight < 0 ? 0x1F4FBF : 0x202020;
}

// The lines to draw for the weights of a graph: every weight as an arrow, except
// that two opposite edges of equal weight become one line, listed once under the
// smaller node.
struct PlannedEdge {
    int from;
    int to;
    int32_t weight;
    bool arrow;
};
std::vector<PlannedEdge> PlanEdges(const GraphToDraw& snapshot);

// Where the label of an edge goes when Graphviz placed none: beside the middle of
// its line, on the left of its direction; with nodes, the first of the places
// beside the line that covers none of them.
QPointF LabelPlace(const DrawnEdge& edge, const std::vector<DrawnNode>* nodes = nullptr);

// The name as the drawing shows it: its first 60 characters and "…" when longer.
QString ShownName(const QString& name);

// The arrowhead of an edge with an arrow: its tip, then the two corners of its base.
using ArrowHead = std::array<QPointF, 3>;
ArrowHead ArrowHeadOf(const DrawnEdge& edge);

// Lays snapshot out with Graphviz's library, in this process. start, when it has a position for
// every node, is where the force-directed layout begins, so that a small edit moves little. Every
// call into Graphviz is serialised, as its state is global; any thread may call this. Throws
// std::runtime_error with a German text when Graphviz fails.
GraphDrawing LayOut(const GraphToDraw& snapshot, LayoutStyle style,
                    const std::vector<QPointF>& start = {});

// Whether Graphviz offers the layout engines the drawing needs.
bool LayoutEnginesAvailable();
