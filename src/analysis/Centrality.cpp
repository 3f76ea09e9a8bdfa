#include "analysis/Centrality.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <queue>

#include "document/WorkerPool.h"

namespace {

constexpr int64_t kUnreached = std::numeric_limits<int64_t>::max();

// One group's sums over its sources, and the room its searches reuse.
struct Group {
    std::vector<double> betweenness;
    std::vector<int64_t> distanceSum;  // of the distances from the sources that reach a node
    std::vector<int> reachedFrom;      // how many of them, the node itself not counted

    std::vector<int64_t> distance;
    std::vector<double> paths;  // shortest paths from the source, counted
    std::vector<double> dependency;
    std::vector<int> settled;  // in the order of their distance

    explicit Group(std::size_t n)
        : betweenness(n, 0.0),
          distanceSum(n, 0),
          reachedFrom(n, 0),
          distance(n, kUnreached),
          paths(n, 0.0),
          dependency(n, 0.0) {
        settled.reserve(n);
    }

    // Brandes' accumulation after Dijkstra's search from source, both on the edges
    // by row: a node's dependency gathers from its successors on shortest paths,
    // which are settled after it.
    void searchFrom(const AnalysisGraph& graph, int source) {
        using Entry = std::pair<int64_t, int>;
        std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
        settled.clear();
        distance[std::size_t(source)] = 0;
        paths[std::size_t(source)] = 1;
        queue.push({0, source});
        while (!queue.empty()) {
            const auto [d, v] = queue.top();
            queue.pop();
            if (d != distance[std::size_t(v)] || dependency[std::size_t(v)] < 0) continue;
            // Marks v as settled until the accumulation sets it to 0 again.
            dependency[std::size_t(v)] = -1;
            settled.push_back(v);
            for (int64_t e = graph.offsets[std::size_t(v)]; e < graph.offsets[std::size_t(v) + 1];
                 ++e) {
                const std::size_t w = std::size_t(graph.targets[std::size_t(e)]);
                const int64_t through = d + std::abs(int64_t(graph.weights[std::size_t(e)]));
                if (through < distance[w]) {
                    distance[w] = through;
                    paths[w] = paths[std::size_t(v)];
                    queue.push({through, int(w)});
                } else if (through == distance[w] && dependency[w] >= 0) {
                    paths[w] += paths[std::size_t(v)];
                }
            }
        }
        for (auto it = settled.rbegin(); it != settled.rend(); ++it) {
            const std::size_t v = std::size_t(*it);
            double gathered = 0;
            for (int64_t e = graph.offsets[v]; e < graph.offsets[v + 1]; ++e) {
                const std::size_t w = std::size_t(graph.targets[std::size_t(e)]);
                if (distance[w] != kUnreached && w != v &&
                    distance[v] + std::abs(int64_t(graph.weights[std::size_t(e)])) == distance[w])
                    gathered += paths[v] / paths[w] * (1 + dependency[w]);
            }
            dependency[v] = gathered;
            if (int(v) != source) {
                betweenness[v] += gathered;
                distanceSum[v] += distance[v];
                ++reachedFrom[v];
            }
        }
        for (int v : settled) {
            distance[std::size_t(v)] = kUnreached;
            paths[std::size_t(v)] = 0;
            dependency[std::size_t(v)] = 0;
        }
    }
};

}  // namespace

Centralities ComputeCentralities(const AnalysisGraph& graph, AnalysisControl* control) {
    const std::size_t n = std::size_t(graph.nodes);
    // Several groups per thread, so that threads finishing early take more; each
    // group's sums are its own, added up in group order, so that the result does
    // not depend on which thread ran what.
    const std::size_t groups = std::min<std::size_t>(n, std::size_t(WorkerPool::WorkerCount()) * 4);
    std::vector<std::unique_ptr<Group>> sums(groups);
    if (control) {
        control->total = int64_t(n);
        control->done = 0;
    }
    WorkerPool::ForEach(groups, [&](std::size_t g) {
        sums[g] = std::make_unique<Group>(n);
        for (std::size_t s = n * g / groups; s < n * (g + 1) / groups; ++s) {
            if (control) control->check();
            sums[g]->searchFrom(graph, int(s));
            if (control) control->done.fetch_add(1, std::memory_order_relaxed);
        }
    });
    Centralities result;
    result.closeness.assign(n, 0.0);
    result.betweenness.assign(n, 0.0);
    std::vector<int64_t> distanceSum(n, 0);
    std::vector<int> reachedFrom(n, 0);
    for (const auto& group : sums)
        for (std::size_t v = 0; v < n; ++v) {
            result.betweenness[v] += group->betweenness[v];
            distanceSum[v] += group->distanceSum[v];
            reachedFrom[v] += group->reachedFrom[v];
        }
    for (std::size_t v = 0; v < n; ++v) {
        if (distanceSum[v] > 0 && n > 1) {
            const double reached = reachedFrom[v];
            result.closeness[v] = reached / double(distanceSum[v]) * (reached / double(n - 1));
        }
        // Ordered pairs of other nodes; with two nodes or fewer, none.
        result.betweenness[v] = n > 2 ? result.betweenness[v] / (double(n - 1) * double(n - 2)) : 0;
    }
    return result;
}
