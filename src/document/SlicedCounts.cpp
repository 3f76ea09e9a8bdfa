#include "document/SlicedCounts.h"

#include <utility>

#include "document/IntegerCells.h"

SlicedCounts::SlicedCounts(IntegerCells& cells, std::function<void()> counted, Limits limits,
                           QObject* parent)
    : SlicedRead(cells, limits, parent), counted_(std::move(counted)) {
    statistics_.markAll(0);
    start();
}

void SlicedCounts::start() {
    if (reading()) return;
    startRead();
    runSlice();
}

std::size_t SlicedCounts::beginRead(int nodes) {
    if (nodes != statistics_.nodes()) statistics_.markAll(nodes);
    return std::size_t(statistics_.tileRows());
}

bool SlicedCounts::startsWith(std::size_t band) const {
    return statistics_.tileRowMarked(int(band));
}

void SlicedCounts::readBand(const int32_t* values, std::size_t band) {
    statistics_.countTileRow(values, int(band));
}

void SlicedCounts::changed(const CellsChange& change) {
    switch (change.kind) {
        case CellsChange::Kind::Fixed:
            return;
        case CellsChange::Kind::Resized:
            statistics_.markAll(statistics_.nodes());
            break;
        case CellsChange::Kind::Cell:
        case CellsChange::Kind::Block:
            statistics_.markArea(change.area.translated(-cells_.fixedCols(), -cells_.fixedRows()));
            break;
    }
    start();
}

void SlicedCounts::areaChanged(const QRect& area) {
    // The tile rows of the area, and those of the pairs across the diagonal.
    for (int tr = area.top() / MatrixStatistics::kTile;
         tr <= area.bottom() / MatrixStatistics::kTile; ++tr)
        markBand(std::size_t(tr));
    for (int tr = area.left() / MatrixStatistics::kTile;
         tr <= area.right() / MatrixStatistics::kTile; ++tr)
        markBand(std::size_t(tr));
}

void SlicedCounts::endRead() {
    statistics_.sumTiles();
    counted_();
}
