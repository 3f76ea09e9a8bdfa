/*
 * Builds a reordered copy of the grid's values band by band. beginRead sets up the buffer and
 * tells the number of bands, readBand fills one, areaChanged marks bands that an edit made stale,
 * and endRead hands the buffer over.
 */
#include "document/OrderedCopy.h"

#include <algorithm>
#include <utility>

#include "document/IntegerCells.h"

OrderedCopy::OrderedCopy(IntegerCells& cells, std::vector<int> order, Ready ready, Limits limits,
                         QObject* parent)
    : SlicedRead(cells, limits, parent),
      order_(std::move(order)),
      bandRows_(std::size_t(limits.bandRows > 0 ? limits.bandRows : 16)),
      ready_(std::move(ready)) {
    // The inverse of order_, which leads from a changed grid row to its row in the copy.
    position_.resize(order_.size());
    for (std::size_t k = 0; k < order_.size(); ++k) position_[std::size_t(order_[k])] = int(k);
    startRead();
}

std::size_t OrderedCopy::beginRead(int nodes) {
    const std::size_t n = order_.size();
    if (std::size_t(nodes) != n) {
        ordered_ = ZeroedBuffer();
        return 0;
    }
    // A buffer of the right size is used again when the read begins anew.
    if (ordered_.size() != n * n) ordered_ = ZeroedBuffer::tryAllocate(n * n);
    if (ordered_.empty()) return 0;
    // Rounded up: 100 rows in bands of 16 make 7.
    return (n + bandRows_ - 1) / bandRows_;
}

void OrderedCopy::readBand(const int32_t* values, std::size_t band) {
    const std::size_t n = order_.size();
    for (std::size_t r = band * bandRows_; r < std::min(n, (band + 1) * bandRows_); ++r)
        IntegerCells::orderRow(values + std::size_t(order_[r]) * n, ordered_.data() + r * n,
                               order_);
}

void OrderedCopy::areaChanged(const QRect& area) {
    if (ordered_.empty()) return;
    // Columns change places only within a row, so the changed rows alone decide which bands are
    // stale.
    for (int row = area.top(); row <= area.bottom(); ++row)
        markBand(std::size_t(position_[std::size_t(row)] / bandRows_));
}

void OrderedCopy::endRead() {
    ready_(std::move(ordered_));
}
