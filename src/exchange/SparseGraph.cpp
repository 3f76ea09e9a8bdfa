#include "exchange/SparseGraph.h"

#include <algorithm>

SparseGraph SparseGraph::fromEdges(int n, std::vector<SparseEdge> edges) {
    SparseGraph graph;
    graph.n_ = n;
    // By row, in file order within a row; then each row by column, the last of
    // each column kept.
    std::vector<uint32_t> start(std::size_t(n) + 1, 0);
    for (const SparseEdge& e : edges) ++start[std::size_t(e.source) + 1];
    for (int r = 0; r < n; ++r) start[std::size_t(r) + 1] += start[std::size_t(r)];
    std::vector<SparseEdge> byRow(edges.size());
    {
        std::vector<uint32_t> next(start.begin(), start.end() - 1);
        for (const SparseEdge& e : edges) byRow[next[e.source]++] = e;
    }
    edges = {};
    graph.rowStart_.assign(std::size_t(n) + 1, 0);
    std::size_t kept = 0;
    for (int r = 0; r < n; ++r) {
        SparseEdge* const begin = byRow.data() + start[std::size_t(r)];
        SparseEdge* const end = byRow.data() + start[std::size_t(r) + 1];
        std::stable_sort(begin, end, [](const SparseEdge& a, const SparseEdge& b) {
            return a.target < b.target;
        });
        for (SparseEdge* e = begin; e != end; ++e) {
            if (e + 1 != end && e[1].target == e->target) continue;  // a later one wins
            if (e->weight != 0) byRow[kept++] = *e;
        }
        graph.rowStart_[std::size_t(r) + 1] = uint32_t(kept);
    }
    byRow.resize(kept);
    byRow.shrink_to_fit();
    graph.edges_ = std::move(byRow);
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
