#pragma once

#include <QString>
#include <atomic>
#include <cstdint>
#include <stdexcept>
#include <vector>

class IntegerCells;

// The graph of the matrix grid at one moment, copied from it so that computations
// can run off the GUI thread while the grid is edited. A weight that is not 0
// is an edge from the row's node to the column's node; a text that is no integer
// weighs 0. Nodes are numbered from 0 here, from 1 wherever a user sees them.
struct AnalysisGraph {
    int nodes = 0;
    std::vector<QString> names;
    // The edges row after row: those of node r are [offsets[r], offsets[r + 1]),
    // their column nodes ascending.
    std::vector<int64_t> offsets;
    std::vector<int32_t> targets;
    std::vector<int32_t> weights;
    bool hasNegative = false;

    std::size_t edgeCount() const { return targets.size(); }
    // The weight of the edge from -> to, 0 when there is none.
    int32_t weight(int from, int to) const;
    // Whether every weight equals that of its mirror (column and row swapped).
    bool symmetric() const;
};

// The edges of rows [first, end) of n x n weights, as AnalysisGraph keeps them.
struct GraphRows {
    int first = 0;
    std::vector<int64_t> ends;  // per row, the end of its edges in targets
    std::vector<int32_t> targets;
    std::vector<int32_t> weights;
    bool hasNegative = false;
};
// Rows of n x n weights row after row.
GraphRows TakeGraphRows(int n, const int32_t* values, int first, int end);
// How many rows GraphRows hold at a time: some 10^6 cells, a millisecond's read.
int GraphRowsBand(int n);
// The graph of n nodes from rows that cover [0, n) in order, in parts on the
// worker pool.
AnalysisGraph JoinGraphRows(int n, std::vector<QString> names, std::vector<GraphRows> rows);

// From the matrix grid's cells (value cell (c + 2, r + 2) is the weight from node r
// to node c, the names in column 0), its rows in parts on the worker pool. A grid
// that is not square has the graph of no nodes. On the GUI thread, a large grid is
// taken in slices by AnalysisGraphTaker.
AnalysisGraph TakeAnalysisGraph(const IntegerCells& cells);
// The names of the grid's nodes, for TakeAnalysisGraph.
std::vector<QString> AnalysisNodeNames(const IntegerCells& cells);
// From n x n weights row after row.
AnalysisGraph AnalysisGraphOf(int n, const int32_t* values, std::vector<QString> names);

// An error of a computation, in German for the user.
class AnalysisError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A computation stopped by "Abbrechen".
class AnalysisCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "cancelled"; }
};

// What a running computation and the window share: the user's "Abbrechen" and how
// far the computation has come (done of total steps), read by the window's timer.
struct AnalysisControl {
    std::atomic<bool> cancelled{false};
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};

    // Throws AnalysisCancelled once cancelled.
    void check() const {
        if (cancelled.load(std::memory_order_relaxed)) throw AnalysisCancelled();
    }
};
