#include "document/WeightMatrix.h"

#include <cstring>

#include "document/Errors.h"
#include "document/IntegerText.h"

WeightMatrix WeightMatrix::zeroed(int n) {
    WeightMatrix matrix;
    if (n <= 0) return matrix;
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
    return a.n_ == b.n_ &&
           (a.n_ == 0 || std::memcmp(a.data(), b.data(), a.cellCount() * sizeof(int32_t)) == 0);
}
