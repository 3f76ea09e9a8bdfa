#include "exchange/SparseGraph.h"

#include <algorithm>

namespace {

// The edges in the order of key, in their order before where the keys are equal:
// one pass of counting, one of moving.
template <class Key>
std::vector<SparseEdge> stablyBy(int n, std::vector<SparseEdge> edges, Key key) {
    std::vector<uint32_t> next(std::size_t(n) + 1, 0);
    for (const SparseEdge& e : edges) ++next[std::size_t(key(e)) + 1];
    for (int k = 0; k < n; ++k) next[std::size_t(k) + 1] += next[std::size_t(k)];
    std::vector<SparseEdge> sorted(edges.size());
    for (const SparseEdge& e : edges) sorted[next[key(e)]++] = e;
    return sorted;
}

}  // namespace

SparseGraph SparseGraph::fromEdges(int n, std::vector<SparseEdge> edges) {
    SparseGraph graph;
    graph.n_ = n;
    // By column, then by row: by row and column, in file order where both are the
    // same, so that the last of them wins.
    edges = stablyBy(n, std::move(edges), [](const SparseEdge& e) { return e.target; });
    edges = stablyBy(n, std::move(edges), [](const SparseEdge& e) { return e.source; });
    graph.rowStart_.assign(std::size_t(n) + 1, 0);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const SparseEdge& e = edges[i];
        if (i + 1 < edges.size() && edges[i + 1].source == e.source &&
            edges[i + 1].target == e.target)
            continue;  // a later one wins
        if (e.weight == 0) continue;
        edges[kept++] = e;
        ++graph.rowStart_[std::size_t(e.source) + 1];
    }
    for (int r = 0; r < n; ++r)
        graph.rowStart_[std::size_t(r) + 1] += graph.rowStart_[std::size_t(r)];
    edges.resize(kept);
    edges.shrink_to_fit();
    graph.edges_ = std::move(edges);
    return graph;
}

SparseGraph SparseGraph::fromRows(int n, std::vector<SparseEdge> edges) {
    SparseGraph graph;
    graph.n_ = n;
    graph.rowStart_.assign(std::size_t(n) + 1, 0);
    for (const SparseEdge& e : edges) ++graph.rowStart_[std::size_t(e.source) + 1];
    for (int r = 0; r < n; ++r)
        graph.rowStart_[std::size_t(r) + 1] += graph.rowStart_[std::size_t(r)];
    graph.edges_ = std::move(edges);
    return graph;
}

bool SparseGraph::isSymmetric() const {
    for (const SparseEdge& e : edges_) {
        if (e.source == e.target) continue;
        const SparseEdge* const begin = rowBegin(e.target);
        const SparseEdge* const end = rowEnd(e.target);
        const SparseEdge* across = std::lower_bound(
            begin, end, e.source,
            [](const SparseEdge& a, uint16_t column) { return a.target < column; });
        if (across == end || across->target != e.source || across->weight != e.weight) return false;
    }
    return true;
}

WeightMatrix SparseGraph::toMatrix() const {
    WeightMatrix weights = WeightMatrix::zeroed(n_);
    for (const SparseEdge& e : edges_) weights.row(e.source)[e.target] = e.weight;
    return weights;
}
