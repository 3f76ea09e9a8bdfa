#pragma once

#include <QPoint>
#include <cstdint>
#include <vector>

// The cells of a spanning tree of n nodes with parents drawn at random, as
// "Spannbaum markieren" marks them in a symmetric matrix grid (two fixed columns
// and rows): (k, p(k)) and (p(k), k) for every node k but the root, spread over
// the whole grid.
inline std::vector<QPoint> TreeCells(int n) {
    std::vector<QPoint> cells;
    uint64_t state = 12345;
    for (int k = 1; k < n; ++k) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const int parent = int((state >> 33) % uint64_t(k));
        cells.push_back({k + 2, parent + 2});
        cells.push_back({parent + 2, k + 2});
    }
    return cells;
}
