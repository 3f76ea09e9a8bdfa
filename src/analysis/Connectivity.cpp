/*
 * Finds the weak and strong components of a graph and the minimum spanning forest of a symmetric
 * one, and puts both into German text. The weak components come from a union of sets over the
 * edges, the strong ones from one depth-first search; each search hands its own raw numbers to one
 * helper that renumbers them, so both results follow the same numbering. The forest is igraph's
 * work: the upper triangle is copied, solved within a session, and the edge numbers igraph returns
 * are turned back into node pairs through the copy's edge order.
 */
#include "analysis/Connectivity.h"

#include <QStringList>
#include <algorithm>

#include "analysis/Igraph.h"
#include "analysis/Paths.h"
#include "document/MatrixStatistics.h"

namespace {

// Component numbers given in the order of each component's first node met (any
// numbering at all), renumbered from 1 in the order of their smallest node.
Components numbered(const std::vector<int>& anyNumber, int count) {
    // Indexed by the raw number, so every entry of anyNumber must lie in 0 to count - 1; count may
    // exceed the numbers in use. 0 marks a raw number not met yet. Raw numbers 2, 0, 2, 1 become
    // 1, 2, 1, 3 with sizes 2, 1, 1.
    std::vector<int> renumbered(std::size_t(count), 0);
    Components components;
    components.of.resize(anyNumber.size());
    for (std::size_t v = 0; v < anyNumber.size(); ++v) {
        int& number = renumbered[std::size_t(anyNumber[v])];
        if (number == 0) {
            components.sizes.push_back(0);
            number = int(components.sizes.size());
        }
        components.of[v] = number;
        ++components.sizes[std::size_t(number) - 1];
    }
    return components;
}

// Follows the parents up to the node that is its own parent, the root that stands for the whole
// set.
int findRoot(std::vector<int>& parent, int v) {
    while (parent[std::size_t(v)] != v) {
        // Each node passed is hung on its grandparent, which keeps later searches short. With the
        // chain 3, 2, 1, 0, a search from 3 leaves 3 below 1 and 1 below 0.
        parent[std::size_t(v)] = parent[std::size_t(parent[std::size_t(v)])];
        v = parent[std::size_t(v)];
    }
    return v;
}

QString sizesText(const Components& components, const char* one, const char* many) {
    QString text = Counted(components.count(), one, many);
    if (components.count() == 0) return text;
    // Sorted in a copy, since the position in components.sizes is the component's number. Sizes 3
    // and 5 are shown as "(Größen 5, 3)"; beyond the 20 largest an ellipsis stands for the rest.
    std::vector<int> sizes = components.sizes;
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    QStringList shown;
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < std::min(sizes.size(), kShown); ++i) shown << CountNumber(sizes[i]);
    if (sizes.size() > kShown) shown << QStringLiteral("…");
    return text +
           QStringLiteral(" (%1 %2)")
               .arg(components.count() == 1 ? QStringLiteral("Größe") : QStringLiteral("Größen"),
                    shown.join(QStringLiteral(", ")));
}

}  // namespace

// Both components are found here rather than by igraph: at 10^6 edges igraph
// takes longer to build its graph (sorting its edge indexes) than the whole time
// these may take, while the edges by row are at hand (see bench_analysis).

Components WeakComponents(const AnalysisGraph& graph) {
    // Every node starts as a set of its own, and each edge joins the sets of its two ends,
    // whichever way it points.
    std::vector<int> parent(std::size_t(graph.nodes));
    for (int v = 0; v < graph.nodes; ++v) parent[std::size_t(v)] = v;
    for (int r = 0; r < graph.nodes; ++r)
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1];
             ++e) {
            const int a = findRoot(parent, r);
            const int b = findRoot(parent, graph.targets[std::size_t(e)]);
            // The smaller root stays root, so a parent is never larger than its child and no cycle
            // can arise. A loop, or an edge within one set, finds a == b and changes nothing.
            if (a != b) parent[std::size_t(std::max(a, b))] = std::min(a, b);
        }
    std::vector<int> root(std::size_t(graph.nodes));
    for (int v = 0; v < graph.nodes; ++v) root[std::size_t(v)] = findRoot(parent, v);
    // The raw numbers are the roots, which are node numbers, so graph.nodes bounds them.
    return numbered(root, graph.nodes);
}

// Tarjan's algorithm, without recursion: a search 9999 nodes deep would overflow
// the stack.
Components StrongComponents(const AnalysisGraph& graph) {
    const std::size_t n = std::size_t(graph.nodes);
    constexpr int kUnvisited = -1;
    // index is the order in which a node was reached, low the smallest index known to be reachable
    // from it among the nodes still on the stack. A node leaves the stack when its component is
    // complete.
    std::vector<int> index(n, kUnvisited), low(n, 0), component(n, -1);
    std::vector<char> onStack(n, 0);
    std::vector<int> stack;
    struct Frame {
        int node;
        int64_t next;  // the node's next edge to follow
    };
    // Takes the place of the recursion: the path from start to the current node, each with its
    // place in its edges. It differs from stack, which also keeps finished nodes whose component
    // is still open.
    std::vector<Frame> frames;
    int counter = 0;
    int components = 0;
    for (int start = 0; start < graph.nodes; ++start) {
        if (index[std::size_t(start)] != kUnvisited) continue;
        frames.push_back({start, graph.offsets[std::size_t(start)]});
        index[std::size_t(start)] = low[std::size_t(start)] = counter++;
        stack.push_back(start);
        onStack[std::size_t(start)] = 1;
        while (!frames.empty()) {
            // The reference is void once frames grows. So next is advanced before the push_back
            // below, and nothing reads frame after it.
            Frame& frame = frames.back();
            const std::size_t v = std::size_t(frame.node);
            if (frame.next < graph.offsets[v + 1]) {
                const int w = graph.targets[std::size_t(frame.next++)];
                if (index[std::size_t(w)] == kUnvisited) {
                    index[std::size_t(w)] = low[std::size_t(w)] = counter++;
                    stack.push_back(w);
                    onStack[std::size_t(w)] = 1;
                    frames.push_back({w, graph.offsets[std::size_t(w)]});
                } else if (onStack[std::size_t(w)]) {
                    // A node off the stack belongs to a component already closed, from which no
                    // path leads back to v; counting it would wrongly lower low[v] and keep v's
                    // component from closing.
                    low[v] = std::min(low[v], index[std::size_t(w)]);
                }
                continue;
            }
            // Nothing below v reaches an earlier open node, so v and all above it on the stack are
            // one component. With the edges 0→1, 1→0 and 1→2, node 2 closes first as raw component
            // 0, then 1 and 0 as 1; numbered() turns this into 1, 1, 2.
            if (low[v] == index[v]) {
                int w;
                do {
                    w = stack.back();
                    stack.pop_back();
                    onStack[std::size_t(w)] = 0;
                    component[std::size_t(w)] = components;
                } while (w != int(v));
                ++components;
            }
            frames.pop_back();
            if (!frames.empty()) {
                const std::size_t parent = std::size_t(frames.back().node);
                // The step a recursion would take on returning: what v reaches, its parent reaches
                // too.
                low[parent] = std::min(low[parent], low[v]);
            }
        }
    }
    return numbered(component, components);
}

SpanningForest MinimumSpanningForest(const AnalysisGraph& graph) {
    // The upper triangle (with the diagonal's loops, which no tree takes) stands for
    // the symmetric matrix.
    AnalysisGraph upper;
    // Each edge between two nodes is stored in both directions, and one of them is enough. Keeping
    // targets above the row also makes from smaller than to in every edge of the result.
    upper.nodes = graph.nodes;
    upper.offsets.push_back(0);
    for (int r = 0; r < graph.nodes; ++r) {
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1]; ++e)
            if (graph.targets[std::size_t(e)] > r) {
                upper.targets.push_back(graph.targets[std::size_t(e)]);
                upper.weights.push_back(graph.weights[std::size_t(e)]);
            }
        upper.offsets.push_back(int64_t(upper.targets.size()));
    }
    // The row of each edge by its position in upper, since the offsets give only the way from row
    // to edge.
    std::vector<int> fromOf;
    fromOf.reserve(upper.edgeCount());
    for (int r = 0; r < upper.nodes; ++r)
        fromOf.insert(
            fromOf.end(),
            std::size_t(upper.offsets[std::size_t(r) + 1] - upper.offsets[std::size_t(r)]), r);
    // Declared before igraph's objects so that it is destroyed after them, and they are freed
    // still under the lock.
    Igraph::Session session;
    Igraph::WeightedGraph g(upper, false);
    Igraph::IntVector treeEdges;
    Igraph::Check(igraph_minimum_spanning_tree(g.graph.get(), treeEdges.get(), g.weights.get()));
    SpanningForest forest;
    for (igraph_integer_t i = 0; i < treeEdges.size(); ++i) {
        // igraph numbers edges in the order they were given, and Graph gives them row after row,
        // so its number is also the position in upper and in fromOf.
        const std::size_t e = std::size_t(treeEdges[i]);
        forest.edges.push_back({fromOf[e], upper.targets[e], upper.weights[e]});
        forest.total += upper.weights[e];
    }
    // igraph returns the edges in the order its algorithm takes them.
    std::sort(forest.edges.begin(), forest.edges.end(), [](const auto& a, const auto& b) {
        return std::pair(a.from, a.to) < std::pair(b.from, b.to);
    });
    return forest;
}

QString ComponentsText(const Components& weak, const Components& strong) {
    return sizesText(weak, "schwache Komponente", "schwache Komponenten") + u'\n' +
           sizesText(strong, "starke Komponente", "starke Komponenten");
}

QString SpanningForestText(const AnalysisGraph& graph, const SpanningForest& forest) {
    QString text = QStringLiteral("Minimaler Spannbaum: %1, Gewicht %2")
                       .arg(Counted(int64_t(forest.edges.size()), "Kante", "Kanten"),
                            CountNumber(forest.total));
    for (const SpanningForest::Edge& edge : forest.edges)
        text += QStringLiteral("\n  %1 – %2 (Gewicht %3)")
                    .arg(NodeLabel(graph, edge.from), NodeLabel(graph, edge.to),
                         CountNumber(edge.weight));
    return text;
}
