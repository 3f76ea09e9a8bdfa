#pragma once

#include <functional>
#include <vector>

#include "document/SlicedRead.h"
#include "document/ZeroedBuffer.h"

// The matrix grid's values in another order of its nodes, copied in slices (see
// SlicedRead) so that PermuteNodes can take them at once: value line k (row and
// column) holds the cells of line order[k]. Copying 400 MB in one go held up the
// GUI thread for 60 to 80 ms.
//
// ready gets the values, on the GUI thread, as soon as they match the grid. It gets
// an empty buffer when a resize left the order without its nodes, or when the
// memory for the copy could not be had.
class OrderedCopy : public SlicedRead {
    Q_OBJECT
public:
    using Ready = std::function<void(ZeroedBuffer ordered)>;

    // cells must outlive the copy, which starts at once. Bands of limits.bandRows 0
    // are 16 rows, which take a helper about a millisecond.
    OrderedCopy(IntegerCells& cells, std::vector<int> order, Ready ready, Limits limits = {},
                QObject* parent = nullptr);

private:
    std::size_t beginRead(int nodes) override;
    void readBand(const int32_t* values, std::size_t band) override;
    void areaChanged(const QRect& area) override;
    void endRead() override;

    const std::vector<int> order_;
    const std::size_t bandRows_;
    std::vector<int> position_;  // of each line in the order
    Ready ready_;
    ZeroedBuffer ordered_;
};
