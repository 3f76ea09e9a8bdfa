#pragma once

#include <cstddef>
#include <cstdint>

#include "document/ZeroedBuffer.h"

// The n by n weights of the graph. Matrix[c][r] is the entry in row r and column c.
// The cells are stored row after row, because the exchange files go row by row;
// the grid's cells use the same layout, so the two copy as one block.
class WeightMatrix {
public:
    WeightMatrix() = default;

    // An all-zero matrix of n nodes; throws EOutOfMemory when it cannot be had.
    static WeightMatrix zeroed(int n);

    int size() const { return n_; }
    bool empty() const { return n_ == 0; }
    std::size_t cellCount() const { return cells_.size(); }

    class Column {
    public:
        Column(int32_t* top, int stride) : top_(top), stride_(stride) {}
        int32_t& operator[](int r) const { return top_[std::size_t(r) * std::size_t(stride_)]; }

    private:
        int32_t* top_;
        int stride_;
    };
    class ConstColumn {
    public:
        ConstColumn(const int32_t* top, int stride) : top_(top), stride_(stride) {}
        int32_t operator[](int r) const { return top_[std::size_t(r) * std::size_t(stride_)]; }

    private:
        const int32_t* top_;
        int stride_;
    };
    Column operator[](int c) { return Column(cells_.data() + c, n_); }
    ConstColumn operator[](int c) const { return ConstColumn(cells_.data() + c, n_); }

    // Row r as n consecutive cells, column 0 first.
    int32_t* row(int r) { return cells_.data() + std::size_t(r) * std::size_t(n_); }
    const int32_t* row(int r) const { return cells_.data() + std::size_t(r) * std::size_t(n_); }

    int32_t* data() { return cells_.data(); }
    const int32_t* data() const { return cells_.data(); }

    void fillZero();

    friend bool operator==(const WeightMatrix& a, const WeightMatrix& b);

private:
    ZeroedBuffer cells_;
    int n_ = 0;
};

// Whether every weight equals the one across the diagonal: the graph is undirected.
bool IsSymmetric(const WeightMatrix& weights);
