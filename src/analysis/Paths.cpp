#include "analysis/Paths.h"

#include <QStringList>
#include <algorithm>
#include <limits>
#include <queue>

#include "analysis/Igraph.h"
#include "document/MatrixStatistics.h"

namespace {

// The nodes from which `to` can be reached, or that `from` reaches: marked by a
// search along the rows (forward) or, through a copy of the edges by column,
// backwards.
std::vector<char> reachableFrom(const AnalysisGraph& graph, int start) {
    std::vector<char> seen(std::size_t(graph.nodes), 0);
    std::vector<int> queue{start};
    seen[std::size_t(start)] = 1;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        const int v = queue[i];
        for (int64_t e = graph.offsets[std::size_t(v)]; e < graph.offsets[std::size_t(v) + 1];
             ++e) {
            const int w = graph.targets[std::size_t(e)];
            if (!seen[std::size_t(w)]) {
                seen[std::size_t(w)] = 1;
                queue.push_back(w);
            }
        }
    }
    return seen;
}

std::vector<char> reachingTo(const AnalysisGraph& graph, int target) {
    std::vector<std::vector<int>> into(static_cast<std::size_t>(graph.nodes));
    for (int r = 0; r < graph.nodes; ++r)
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1]; ++e)
            into[std::size_t(graph.targets[std::size_t(e)])].push_back(r);
    std::vector<char> seen(std::size_t(graph.nodes), 0);
    std::vector<int> queue{target};
    seen[std::size_t(target)] = 1;
    for (std::size_t i = 0; i < queue.size(); ++i)
        for (int v : into[std::size_t(queue[i])])
            if (!seen[std::size_t(v)]) {
                seen[std::size_t(v)] = 1;
                queue.push_back(v);
            }
    return seen;
}

// The nodes of `keep` as a graph of their own, numbered in order.
struct Subgraph {
    AnalysisGraph graph;
    std::vector<int> original;    // by new number
    std::vector<int> renumbered;  // by original number, -1 when left out
};

Subgraph subgraphOf(const AnalysisGraph& graph, const std::vector<char>& keep) {
    Subgraph sub;
    sub.renumbered.assign(std::size_t(graph.nodes), -1);
    for (int v = 0; v < graph.nodes; ++v)
        if (keep[std::size_t(v)]) {
            sub.renumbered[std::size_t(v)] = int(sub.original.size());
            sub.original.push_back(v);
        }
    AnalysisGraph& g = sub.graph;
    g.nodes = int(sub.original.size());
    g.offsets.push_back(0);
    for (int v : sub.original) {
        for (int64_t e = graph.offsets[std::size_t(v)]; e < graph.offsets[std::size_t(v) + 1];
             ++e) {
            const int w = sub.renumbered[std::size_t(graph.targets[std::size_t(e)])];
            if (w < 0) continue;
            g.targets.push_back(w);
            g.weights.push_back(graph.weights[std::size_t(e)]);
            g.hasNegative |= graph.weights[std::size_t(e)] < 0;
        }
        g.offsets.push_back(int64_t(g.targets.size()));
    }
    return sub;
}

// A cycle in the predecessor graph, from one of its nodes on; empty when none.
std::vector<int> predecessorCycle(const std::vector<int>& predecessor) {
    const std::size_t n = predecessor.size();
    std::vector<int> walk(n, -1);  // the walk that first met the node
    for (std::size_t start = 0; start < n; ++start) {
        if (walk[start] >= 0) continue;
        int v = int(start);
        while (v >= 0 && walk[std::size_t(v)] < 0) {
            walk[std::size_t(v)] = int(start);
            v = predecessor[std::size_t(v)];
        }
        if (v < 0 || walk[std::size_t(v)] != int(start)) continue;
        std::vector<int> cycle{v};
        for (int u = predecessor[std::size_t(v)]; u != v; u = predecessor[std::size_t(u)])
            cycle.push_back(u);
        std::reverse(cycle.begin(), cycle.end());
        return cycle;
    }
    return {};
}

// A cycle of negative length in graph, every node of which `start` reaches.
//
// igraph's Bellman–Ford only says that there is such a cycle, not where: this
// finds it, by the same relaxation with the predecessor of every node kept. Any
// cycle among the predecessors has negative length, and one shows up within a
// few rounds when there is such a cycle, so each round looks for one: the search
// need not run all n rounds that prove a cycle by relaxing still.
std::vector<int> negativeCycle(const AnalysisGraph& graph, int start,
                               const AnalysisControl* control) {
    const std::size_t n = std::size_t(graph.nodes);
    constexpr int64_t unreached = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> distance(n, unreached);
    std::vector<int> predecessor(n, -1);
    distance[std::size_t(start)] = 0;
    for (std::size_t round = 0; round < n; ++round) {
        if (control) control->check();
        bool relaxed = false;
        for (std::size_t v = 0; v < n; ++v) {
            if (distance[v] == unreached) continue;
            for (int64_t e = graph.offsets[v]; e < graph.offsets[v + 1]; ++e) {
                const std::size_t w = std::size_t(graph.targets[std::size_t(e)]);
                const int64_t through = distance[v] + graph.weights[std::size_t(e)];
                if (through < distance[w]) {
                    distance[w] = through;
                    predecessor[w] = int(v);
                    relaxed = true;
                }
            }
        }
        if (!relaxed) return {};
        std::vector<int> cycle = predecessorCycle(predecessor);
        if (!cycle.empty()) return cycle;
    }
    // Relaxed still in the n-th round: the cycle is among the predecessors.
    return predecessorCycle(predecessor);
}

// Dijkstra's search from `from` until `to` is settled, lengths not negative: the
// nodes of the path, or none. Here rather than by igraph because building igraph's
// graph of 10^6 edges (sorting its edge indexes) takes longer than the search
// itself, longer than a path may take (see bench_analysis).
std::vector<int> searchPath(const AnalysisGraph& graph, int from, int to, PathLengths lengths,
                            const AnalysisControl* control) {
    const std::size_t n = std::size_t(graph.nodes);
    constexpr int64_t unreached = std::numeric_limits<int64_t>::max();
    std::vector<int64_t> distance(n, unreached);
    std::vector<int> predecessor(n, -1);
    std::vector<char> settled(n, 0);
    using Entry = std::pair<int64_t, int>;
    std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
    distance[std::size_t(from)] = 0;
    queue.push({0, from});
    std::size_t steps = 0;
    while (!queue.empty()) {
        const auto [d, v] = queue.top();
        queue.pop();
        if (settled[std::size_t(v)]) continue;
        settled[std::size_t(v)] = 1;
        if (v == to) break;
        if (control && ++steps % 1024 == 0) control->check();
        for (int64_t e = graph.offsets[std::size_t(v)]; e < graph.offsets[std::size_t(v) + 1];
             ++e) {
            const std::size_t w = std::size_t(graph.targets[std::size_t(e)]);
            const int64_t through =
                d + (lengths == PathLengths::Steps ? 1 : graph.weights[std::size_t(e)]);
            if (through < distance[w]) {
                distance[w] = through;
                predecessor[w] = v;
                queue.push({through, int(w)});
            }
        }
    }
    if (!settled[std::size_t(to)]) return {};
    std::vector<int> nodes;
    for (int v = to; v >= 0; v = predecessor[std::size_t(v)]) nodes.push_back(v);
    std::reverse(nodes.begin(), nodes.end());
    return nodes;
}

PathResult found(const AnalysisGraph& graph, std::vector<int> nodes, PathLengths lengths) {
    PathResult path;
    path.kind = PathResult::Kind::Found;
    path.nodes = std::move(nodes);
    for (std::size_t i = 1; i < path.nodes.size(); ++i) {
        const int32_t w = graph.weight(path.nodes[i - 1], path.nodes[i]);
        path.steps.push_back(w);
        path.length += lengths == PathLengths::Steps ? 1 : w;
    }
    return path;
}

}  // namespace

PathResult ShortestPath(const AnalysisGraph& graph, int from, int to, PathLengths lengths,
                        const AnalysisControl* control) {
    if (from < 0 || to < 0 || from >= graph.nodes || to >= graph.nodes) return {};
    // A node reaches itself by no edge at all, whatever cycles pass through it.
    if (from == to) {
        PathResult path;
        path.kind = PathResult::Kind::Found;
        path.nodes = {from};
        return path;
    }
    if (lengths == PathLengths::Weights && graph.hasNegative) {
        // Only the nodes on some way from `from` to `to` matter: a negative cycle
        // elsewhere makes no way between them shorter.
        std::vector<char> between = reachableFrom(graph, from);
        if (!between[std::size_t(to)]) return {};
        const std::vector<char> reaching = reachingTo(graph, to);
        for (std::size_t v = 0; v < between.size(); ++v) between[v] &= reaching[v];
        const Subgraph sub = subgraphOf(graph, between);
        const int subFrom = sub.renumbered[std::size_t(from)];
        const int subTo = sub.renumbered[std::size_t(to)];
        std::vector<int> cycle = negativeCycle(sub.graph, subFrom, control);
        if (!cycle.empty()) {
            PathResult path;
            path.kind = PathResult::Kind::NegativeCycle;
            for (int& v : cycle) v = sub.original[std::size_t(v)];
            // Reported from its smallest original node on.
            std::rotate(cycle.begin(), std::min_element(cycle.begin(), cycle.end()), cycle.end());
            path.cycle = std::move(cycle);
            return path;
        }
        Igraph::Session session(control);
        Igraph::WeightedGraph g(sub.graph, true);
        Igraph::IntVector vertices;
        Igraph::Check(igraph_get_shortest_path_bellman_ford(
            g.graph.get(), vertices.get(), nullptr, subFrom, subTo, g.weights.get(), IGRAPH_OUT));
        if (vertices.size() == 0) return {};
        std::vector<int> nodes;
        for (igraph_integer_t i = 0; i < vertices.size(); ++i)
            nodes.push_back(sub.original[std::size_t(vertices[i])]);
        return found(graph, std::move(nodes), lengths);
    }
    std::vector<int> nodes = searchPath(graph, from, to, lengths, control);
    if (nodes.empty()) return {};
    return found(graph, std::move(nodes), lengths);
}

QString NodeLabel(const AnalysisGraph& graph, int node) {
    const QString& name = graph.names[std::size_t(node)];
    return name.isEmpty() ? QString::number(node + 1)
                          : QStringLiteral("%1 (%2)").arg(node + 1).arg(name);
}

QString PathText(const AnalysisGraph& graph, int from, int to, const PathResult& path) {
    switch (path.kind) {
        case PathResult::Kind::None:
            return QStringLiteral("Kein Weg von %1 nach %2")
                .arg(NodeLabel(graph, from), NodeLabel(graph, to));
        case PathResult::Kind::NegativeCycle: {
            QStringList nodes;
            for (int v : path.cycle) nodes << NodeLabel(graph, v);
            nodes << NodeLabel(graph, path.cycle.front());
            return QStringLiteral("Der Graph enthält einen Kreis negativer Länge: %1")
                .arg(nodes.join(QStringLiteral(" → ")));
        }
        case PathResult::Kind::Found:
            break;
    }
    const int edges = int(path.steps.size());
    QString text = QStringLiteral("Länge %1 über %2")
                       .arg(CountNumber(path.length), Counted(edges, "Kante", "Kanten"));
    text += u'\n' + NodeLabel(graph, path.nodes.front());
    for (std::size_t i = 0; i < path.steps.size(); ++i)
        text += QStringLiteral("\n  → %1 (Gewicht %2)")
                    .arg(NodeLabel(graph, path.nodes[i + 1]), CountNumber(path.steps[i]));
    return text;
}
