#include "analysis/AnalysisGraph.h"

#include <algorithm>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"

int32_t AnalysisGraph::weight(int from, int to) const {
    const auto begin = targets.begin() + offsets[std::size_t(from)];
    const auto end = targets.begin() + offsets[std::size_t(from) + 1];
    const auto at = std::lower_bound(begin, end, to);
    return at != end && *at == to ? weights[std::size_t(at - targets.begin())] : 0;
}

bool AnalysisGraph::symmetric() const {
    for (int r = 0; r < nodes; ++r)
        for (int64_t e = offsets[std::size_t(r)]; e < offsets[std::size_t(r) + 1]; ++e)
            if (weight(targets[std::size_t(e)], r) != weights[std::size_t(e)]) return false;
    return true;
}

namespace {

// Rows per part: enough cells that a part is worth a thread's wake-up.
std::size_t rowGrain(int n) {
    return std::max<std::size_t>(1,
                                 (std::size_t(1) << 20) / std::max<std::size_t>(1, std::size_t(n)));
}

}  // namespace

AnalysisGraph AnalysisGraphOf(int n, const int32_t* values, std::vector<QString> names) {
    AnalysisGraph graph;
    graph.nodes = n;
    graph.names = std::move(names);
    graph.names.resize(std::size_t(n));
    graph.offsets.assign(std::size_t(n) + 1, 0);
    // First the edges of each row, then the rows' edges at their offsets: two
    // passes over the cells, each in parts, with no edge list per part to merge.
    std::atomic<bool> negative{false};
    WorkerPool::ForRanges(std::size_t(n), rowGrain(n), [&](std::size_t begin, std::size_t end) {
        bool anyNegative = false;
        for (std::size_t r = begin; r < end; ++r) {
            const int32_t* row = values + r * std::size_t(n);
            int64_t count = 0;
            for (int c = 0; c < n; ++c) {
                count += row[c] != 0;
                anyNegative |= row[c] < 0;
            }
            graph.offsets[r + 1] = count;
        }
        if (anyNegative) negative.store(true, std::memory_order_relaxed);
    });
    for (int r = 0; r < n; ++r) graph.offsets[std::size_t(r) + 1] += graph.offsets[std::size_t(r)];
    graph.hasNegative = negative.load();
    graph.targets.resize(std::size_t(graph.offsets.back()));
    graph.weights.resize(std::size_t(graph.offsets.back()));
    WorkerPool::ForRanges(std::size_t(n), rowGrain(n), [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            const int32_t* row = values + r * std::size_t(n);
            std::size_t at = std::size_t(graph.offsets[r]);
            for (int c = 0; c < n; ++c) {
                if (row[c] == 0) continue;
                graph.targets[at] = c;
                graph.weights[at] = row[c];
                ++at;
            }
        }
    });
    return graph;
}

AnalysisGraph TakeAnalysisGraph(const IntegerCells& cells) {
    const int n = std::min(cells.valueCols(), cells.valueRows());
    std::vector<QString> names;
    names.reserve(std::size_t(n));
    for (int r = 0; r < n; ++r) names.push_back(cells.text(0, r + cells.fixedRows()));
    if (cells.valueCols() != cells.valueRows()) return AnalysisGraphOf(0, nullptr, {});
    return AnalysisGraphOf(n, cells.values(), std::move(names));
}
