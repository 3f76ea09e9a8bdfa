#pragma once

#include <functional>

#include "document/MatrixStatistics.h"
#include "document/SlicedRead.h"

// The counts of the matrix grid (MatrixStatistics) kept up to date in slices (see
// SlicedRead): a change marks its tiles, which are counted again between events, a
// band of tile rows at a time. A change of up to a million cells is counted at
// once, so that an edit has its counts when it returns; counting all 10^8 cells of
// a 9999-node grid in one go held the GUI thread up for 84 ms. counted is called on the GUI
// thread whenever no tile is left to count.
class SlicedCounts : public SlicedRead {
    Q_OBJECT
public:
    // Counts every cell of cells, which must outlive this, at once. A band is a tile
    // row whatever limits.bandRows says.
    SlicedCounts(IntegerCells& cells, std::function<void()> counted, Limits limits = {},
                 QObject* parent = nullptr);

    // As counted last: while tiles are being counted, the counts before.
    const MatrixStatistics& statistics() const { return statistics_; }

private:
    std::size_t beginRead(int nodes) override;
    bool startsWith(std::size_t band) const override;
    void readBand(const int32_t* values, std::size_t band) override;
    void areaChanged(const QRect& area) override;
    void endRead() override;
    void changed(const CellsChange& change) override;
    // Counts from now on.
    void start();

    // A million cells.
    static constexpr std::size_t kTilesAtOnce = 256;
    // Tiles of a band, one part of a tile row: about a millisecond of a helper.
    static constexpr int kBandTiles = 16;
    int parts() const;
    // The band's tile row and its first and end tile columns.
    struct Part {
        int tileRow, first, end;
    };
    Part partOf(std::size_t band) const;

    MatrixStatistics statistics_;
    std::function<void()> counted_;
};
