#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "document/WeightMatrix.h"

// Where a reader of a format that lists edges puts the weights: into the n by n
// matrix the grid needs, or, for a conversion between such formats, into a sparse
// graph that holds the edges alone.
enum class GraphStorage { Dense, Sparse };

// The weight in row source and column target.
struct SparseEdge {
    uint16_t source;
    uint16_t target;
    int32_t weight;
};

// The weights of a graph as its edges alone: memory in proportion to the edges,
// not to the cells. It holds exactly what the matrix would, the weights that are
// not 0, row by row and in column order within a row.
class SparseGraph {
public:
    SparseGraph() = default;

    // n nodes and the edges in the order the file gives them: as when each is
    // stored into the matrix in turn, a later edge between the same two nodes
    // replaces an earlier one, and one of weight 0 leaves no edge.
    static SparseGraph fromEdges(int n, std::vector<SparseEdge> edges);
    // n nodes and edges that are already as the graph holds them: by row, in
    // column order within a row, one per cell, none of weight 0.
    static SparseGraph fromRows(int n, std::vector<SparseEdge> edges);

    int size() const { return n_; }
    std::size_t edgeCount() const { return edges_.size(); }
    const SparseEdge* rowBegin(int r) const { return edges_.data() + rowStart_[std::size_t(r)]; }
    const SparseEdge* rowEnd(int r) const { return edges_.data() + rowStart_[std::size_t(r) + 1]; }

    // As IsSymmetric of the matrix: every weight equals the one across the diagonal.
    bool isSymmetric() const;
    // The matrix it stands for; throws EOutOfMemory as WeightMatrix::zeroed.
    WeightMatrix toMatrix() const;

private:
    int n_ = 0;
    std::vector<SparseEdge> edges_;
    std::vector<uint32_t> rowStart_{0};  // n + 1 offsets into edges_
};

// The weights the writers of the formats that list edges go through, row by row:
// a matrix's cells or a sparse graph's edges, the same weights in the same order.
class WeightRows {
public:
    // Both implicit: a writer takes either.
    WeightRows(const WeightMatrix& weights) : matrix_(&weights), n_(weights.size()) {}
    WeightRows(const SparseGraph& graph) : graph_(&graph), n_(graph.size()) {}

    int size() const { return n_; }
    bool isSymmetric() const { return matrix_ ? IsSymmetric(*matrix_) : graph_->isSymmetric(); }
    // The matrix, when the rows are one.
    const WeightMatrix* matrix() const { return matrix_; }
    const SparseGraph* graph() const { return graph_; }

    // visit(column, weight) for each weight of row r that is not 0, from column
    // `from` on, in column order.
    template <class Visit>
    void forEach(int r, int from, Visit&& visit) const {
        if (matrix_) {
            const int32_t* row = matrix_->row(r);
            for (int c = from; c < n_; ++c)
                if (row[c] != 0) visit(c, row[c]);
            return;
        }
        for (const SparseEdge* e = graph_->rowBegin(r); e != graph_->rowEnd(r); ++e)
            if (e->target >= from) visit(int(e->target), e->weight);
    }

private:
    const WeightMatrix* matrix_ = nullptr;
    const SparseGraph* graph_ = nullptr;
    int n_ = 0;
};
