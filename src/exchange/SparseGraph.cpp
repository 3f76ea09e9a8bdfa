#include "exchange/SparseGraph.h"

#include <algorithm>
#include <span>

#include "document/WorkerPool.h"

namespace {

// Edges of a part on the pool: fewer are not worth a task of their own.
constexpr std::size_t kEdgeGrain = std::size_t(128) << 10;

// The edges in the order of key, in their order before where the keys are equal:
// one pass of counting, one of moving, each in parts on the pool. Each part
// counts its keys; the edges of a key then go to their places part after part,
// so that the order within a key stays.
template <class Key>
std::vector<SparseEdge> stablyBy(int n, std::vector<SparseEdge> edges, Key key) {
    const std::size_t grain = WorkerPool::ChunkingForced() ? 1 : kEdgeGrain;
    const std::size_t parts =
        std::clamp<std::size_t>(edges.size() / grain, 1, std::size_t(WorkerPool::WorkerCount()));
    const auto partOf = [&](std::size_t p) {
        return std::span(edges).subspan(edges.size() * p / parts,
                                        edges.size() * (p + 1) / parts - edges.size() * p / parts);
    };
    std::vector<std::vector<uint32_t>> next(parts, std::vector<uint32_t>(std::size_t(n), 0));
    WorkerPool::ForEach(parts, [&](std::size_t p) {
        for (const SparseEdge& e : partOf(p)) ++next[p][key(e)];
    });
    uint32_t at = 0;
    for (int k = 0; k < n; ++k) {
        for (std::vector<uint32_t>& counts : next) {
            const uint32_t count = counts[std::size_t(k)];
            counts[std::size_t(k)] = at;
            at += count;
        }
    }
    std::vector<SparseEdge> sorted(edges.size());
    WorkerPool::ForEach(parts, [&](std::size_t p) {
        for (const SparseEdge& e : partOf(p)) sorted[next[p][key(e)]++] = e;
    });
    return sorted;
}

}  // namespace

SparseGraph SparseGraph::fromEdges(int n, std::vector<SparseEdge> edges) {
    // By column, then by row: by row and column, in file order where both are the
    // same, so that the last of them wins.
    edges = stablyBy(n, std::move(edges), [](const SparseEdge& e) { return e.target; });
    edges = stablyBy(n, std::move(edges), [](const SparseEdge& e) { return e.source; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const SparseEdge& e = edges[i];
        if (i + 1 < edges.size() && edges[i + 1].source == e.source &&
            edges[i + 1].target == e.target)
            continue;  // a later one wins
        if (e.weight == 0) continue;
        edges[kept++] = e;
    }
    edges.resize(kept);
    edges.shrink_to_fit();
    return fromRows(n, std::move(edges));
}

SparseGraph SparseGraph::fromRows(int n, std::vector<SparseEdge> edges) {
    SparseGraph graph;
    graph.n_ = n;
    // The rows' starts found by bisection, n searches rather than a pass over
    // every edge.
    graph.rowStart_.resize(std::size_t(n) + 1);
    auto from = edges.begin();
    for (int r = 0; r <= n; ++r) {
        from = std::partition_point(from, edges.end(),
                                    [r](const SparseEdge& e) { return e.source < r; });
        graph.rowStart_[std::size_t(r)] = uint32_t(from - edges.begin());
    }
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
