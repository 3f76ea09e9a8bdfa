/*
 * Computes permutations of a graph's node numbers for the various orders, and measures how far its
 * edges lie from the diagonal. Most orders reduce to one integer key per node and a stable sort,
 * so ties stay in ascending node number. Names are compared directly, and the bandwidth order
 * comes from a breadth-first search over undirected neighbour lists built beforehand. The graph
 * itself is only read, so a new order shows in the measured bandwidth only once a graph has been
 * renumbered by it.
 */
#include "analysis/Orderings.h"

#include <algorithm>
#include <cstdlib>
#include <numeric>

#include "analysis/Connectivity.h"
#include "analysis/NodeTable.h"

namespace {

// The neighbours of every node, edges taken both ways, loops left out.
std::vector<std::vector<int>> neighbours(const AnalysisGraph& graph) {
    std::vector<std::vector<int>> of(static_cast<std::size_t>(graph.nodes));
    for (int r = 0; r < graph.nodes; ++r)
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1];
             ++e) {
            const int c = graph.targets[std::size_t(e)];
            if (c == r) continue;
            of[std::size_t(r)].push_back(c);
            of[std::size_t(c)].push_back(r);
        }
    // Edges 0→1 and 1→0 both enter 1 into the list of 0, giving {1, 1}. Duplicates must go because
    // the list's length serves as the degree, here 1.
    for (auto& list : of) {
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
    }
    return of;
}

std::vector<int> sortedBy(int n, const std::vector<int>& key) {
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return key[std::size_t(a)] < key[std::size_t(b)]; });
    return order;
}

}  // namespace

std::vector<int> ReverseCuthillMcKee(const AnalysisGraph& graph) {
    const std::vector<std::vector<int>> adjacent = neighbours(graph);
    std::vector<int> degree(static_cast<std::size_t>(graph.nodes));
    for (int v = 0; v < graph.nodes; ++v)
        degree[std::size_t(v)] = int(adjacent[std::size_t(v)].size());
    const std::vector<int> byDegree = sortedBy(graph.nodes, degree);
    std::vector<char> placed(std::size_t(graph.nodes), 0);
    std::vector<int> order;
    order.reserve(std::size_t(graph.nodes));
    std::vector<int> next;
    // A component is placed completely before the next start is taken, so the first unplaced node
    // here has the least degree of its component.
    for (int start : byDegree) {
        if (placed[std::size_t(start)]) continue;
        placed[std::size_t(start)] = 1;
        order.push_back(start);
        // The tail of order doubles as the search queue: the size is read anew each time because
        // the insert below extends it, and the loop ends once the component is exhausted.
        for (std::size_t i = order.size() - 1; i < order.size(); ++i) {
            next.clear();
            for (int w : adjacent[std::size_t(order[i])])
                if (!placed[std::size_t(w)]) {
                    // Marked on discovery, not on visiting, so a node next to several queued ones
                    // enters order once.
                    placed[std::size_t(w)] = 1;
                    next.push_back(w);
                }
            std::stable_sort(next.begin(), next.end(), [&](int a, int b) {
                return degree[std::size_t(a)] < degree[std::size_t(b)];
            });
            order.insert(order.end(), next.begin(), next.end());
        }
    }
    std::reverse(order.begin(), order.end());
    return order;
}

// 0 without edges or with loops only; edges 0→3 and 2→1 give 3.
int Bandwidth(const AnalysisGraph& graph) {
    int width = 0;
    for (int r = 0; r < graph.nodes; ++r)
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1]; ++e)
            width = std::max(width, std::abs(graph.targets[std::size_t(e)] - r));
    return width;
}

std::vector<int> OrderNodes(const AnalysisGraph& graph, NodeOrder order,
                            const AnalysisControl* control) {
    const int n = graph.nodes;
    switch (order) {
        case NodeOrder::Name: {
            std::vector<int> nodes(static_cast<std::size_t>(n));
            std::iota(nodes.begin(), nodes.end(), 0);
            std::stable_sort(nodes.begin(), nodes.end(), [&](int a, int b) {
                return QString::compare(graph.names[std::size_t(a)], graph.names[std::size_t(b)],
                                        Qt::CaseInsensitive) < 0;
            });
            return nodes;
        }
        case NodeOrder::Degree: {
            const NodeTable table = CheapNodeTable(graph);
            // Negated for the ascending sort: degrees 2, 5, 5 become -2, -5, -5 and yield the
            // order 1, 2, 0.
            std::vector<int> fewerFirst(static_cast<std::size_t>(n));
            for (std::size_t v = 0; v < std::size_t(n); ++v)
                fewerFirst[v] = -(table.inDegree[v] + table.outDegree[v]);
            return sortedBy(n, fewerFirst);
        }
        case NodeOrder::Component:
            return sortedBy(n, WeakComponents(graph).of);
        case NodeOrder::Community:
            return sortedBy(n, FindCommunities(graph, control).of);
        case NodeOrder::Bandwidth:
            return ReverseCuthillMcKee(graph);
    }
    return {};
}
