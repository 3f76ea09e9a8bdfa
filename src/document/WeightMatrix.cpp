/*
 * Allocates, clears and compares square matrices whose weights lie row after row in one block.
 */
#include "document/WeightMatrix.h"

#include <algorithm>
#include <cstring>

#include "document/Errors.h"
#include "document/IntegerText.h"

WeightMatrix WeightMatrix::zeroed(int n) {
    WeightMatrix matrix;
    if (n <= 0) return matrix;
    // Multiplied as size_t, since 50000 nodes already make 2.5 billion cells, more than an int
    // holds. n_ is set once the cells are there.
    matrix.cells_ = ZeroedBuffer::tryAllocate(std::size_t(n) * std::size_t(n));
    if (matrix.cells_.empty())
        throw EOutOfMemory("Nicht genügend Arbeitsspeicher für eine Matrix mit " + IntToStr(n) +
                           " Knoten");
    matrix.n_ = n;
    return matrix;
}

void WeightMatrix::fillZero() {
    if (!cells_.empty()) std::memset(cells_.data(), 0, cells_.size() * sizeof(int32_t));
}

bool operator==(const WeightMatrix& a, const WeightMatrix& b) {
    // Equal sizes come first, so that memcmp reads the same number of cells from both.
    return a.n_ == b.n_ &&
           (a.n_ == 0 || std::memcmp(a.data(), b.data(), a.cellCount() * sizeof(int32_t)) == 0);
}

bool IsSymmetric(const WeightMatrix& weights) {
    // In square blocks, so that the column read across the diagonal stays in cache.
    constexpr int kBlock = 64;
    const int n = weights.size();
    for (int r0 = 0; r0 < n; r0 += kBlock) {
        for (int c0 = r0; c0 < n; c0 += kBlock) {
            const int rEnd = std::min(n, r0 + kBlock);
            const int cEnd = std::min(n, c0 + kBlock);
            for (int r = r0; r < rEnd; ++r) {
                const int32_t* row = weights.row(r);
                // Only pairs above the diagonal are compared. For n = 100 the blocks start at (0,
                // 0), (0, 64) and (64, 64); in the last, row 70 begins at column 71.
                for (int c = std::max(c0, r + 1); c < cEnd; ++c)
                    if (row[c] != weights.row(c)[r]) return false;
            }
        }
    }
    return true;
}
