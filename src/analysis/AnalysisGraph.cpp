/*
 * Builds a compressed sparse row graph from a dense square matrix and answers edge lookups on it.
 * Bands of rows are scanned independently on the worker pool, each into its own GraphRows, and
 * JoinGraphRows then turns their local positions into graph-wide ones. Scanning columns left to
 * right leaves each row's targets ascending, which the binary search in weight() relies on.
 */
#include "analysis/AnalysisGraph.h"

#include <algorithm>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"
#include "document/ZeroScan.h"

int32_t AnalysisGraph::weight(int from, int to) const {
    const auto begin = targets.begin() + offsets[std::size_t(from)];
    const auto end = targets.begin() + offsets[std::size_t(from) + 1];
    const auto at = std::lower_bound(begin, end, to);
    return at != end && *at == to ? weights[std::size_t(at - targets.begin())] : 0;
}

bool AnalysisGraph::symmetric() const {
    // Stored edges suffice: a missing mirror reads as 0, which differs from the nonzero weight
    // stored here.
    for (int r = 0; r < nodes; ++r)
        for (int64_t e = offsets[std::size_t(r)]; e < offsets[std::size_t(r) + 1]; ++e)
            if (weight(targets[std::size_t(e)], r) != weights[std::size_t(e)]) return false;
    return true;
}

// At least one row, however wide: n = 1000 gives 1048 rows, n = 0 gives 1048576 without dividing
// by zero.
int GraphRowsBand(int n) {
    return int(std::max<std::size_t>(
        1, (std::size_t(1) << 20) / std::max<std::size_t>(1, std::size_t(n))));
}

GraphRows TakeGraphRows(int n, const int32_t* values, int first, int end) {
    GraphRows rows;
    rows.first = first;
    rows.ends.reserve(std::size_t(end - first));
    for (int r = first; r < end; ++r) {
        const int32_t* row = values + std::size_t(r) * std::size_t(n);
        const int32_t* rowEnd = row + n;
        for (const int32_t* at = firstNonZero(row, rowEnd); at != rowEnd;
             at = firstNonZero(at + 1, rowEnd)) {
            rows.targets.push_back(int32_t(at - row));
            rows.weights.push_back(*at);
            rows.hasNegative |= *at < 0;
        }
        // Counted from this band's own first edge, so bands need not know how many edges precede
        // them; an empty row repeats the previous end.
        rows.ends.push_back(int64_t(rows.targets.size()));
    }
    return rows;
}

AnalysisGraph JoinGraphRows(int n, std::vector<QString> names, std::vector<GraphRows> rows) {
    AnalysisGraph graph;
    graph.nodes = n;
    graph.names = std::move(names);
    graph.names.resize(std::size_t(n));
    graph.offsets.assign(std::size_t(n) + 1, 0);
    // Prefix sums of the bands' edge counts: bands with ends {2, 3} and {1} give starts {0, 3, 4}
    // and offsets {0, 2, 3, 4}.
    std::vector<int64_t> starts(rows.size() + 1, 0);
    for (std::size_t k = 0; k < rows.size(); ++k) {
        const GraphRows& part = rows[k];
        for (std::size_t i = 0; i < part.ends.size(); ++i)
            graph.offsets[std::size_t(part.first) + i + 1] = starts[k] + part.ends[i];
        starts[k + 1] = starts[k] + int64_t(part.targets.size());
        graph.hasNegative |= part.hasNegative;
    }
    graph.targets.resize(std::size_t(starts.back()));
    graph.weights.resize(std::size_t(starts.back()));
    // Each task writes only its own range of the already sized arrays, so the copies need no lock.
    WorkerPool::ForEach(rows.size(), [&](std::size_t k) {
        GraphRows& part = rows[k];
        std::copy(part.targets.begin(), part.targets.end(),
                  graph.targets.begin() + std::ptrdiff_t(starts[k]));
        std::copy(part.weights.begin(), part.weights.end(),
                  graph.weights.begin() + std::ptrdiff_t(starts[k]));
        // Releases the band's buffers as soon as they are copied, which limits how long edges are
        // held twice.
        part = GraphRows();
    });
    return graph;
}

AnalysisGraph AnalysisGraphOf(int n, const int32_t* values, std::vector<QString> names) {
    const int band = GraphRowsBand(n);
    // Rounded up so a shorter last band is kept; n = 0 gives no bands, and the joined graph still
    // has offsets {0}.
    std::vector<GraphRows> rows(std::size_t((n + band - 1) / band));
    WorkerPool::ForEach(rows.size(), [&](std::size_t k) {
        const int first = int(k) * band;
        rows[k] = TakeGraphRows(n, values, first, std::min(n, first + band));
    });
    return JoinGraphRows(n, std::move(names), std::move(rows));
}

std::vector<QString> AnalysisNodeNames(const IntegerCells& cells) {
    const int n = std::min(cells.valueCols(), cells.valueRows());
    std::vector<QString> names;
    names.reserve(std::size_t(n));
    for (int r = 0; r < n; ++r) names.push_back(cells.text(0, r + cells.fixedRows()));
    return names;
}

AnalysisGraph TakeAnalysisGraph(const IntegerCells& cells) {
    if (cells.valueCols() != cells.valueRows()) return AnalysisGraphOf(0, nullptr, {});
    return AnalysisGraphOf(cells.valueCols(), cells.values(), AnalysisNodeNames(cells));
}
