/*
 * Recounts just the tiles that changes have marked. changed() marks them and start() gets a read
 * going; SlicedRead then asks startsWith() which bands hold marked tiles, has readBand() count
 * them on the worker pool, and calls endRead() to sum up and report.
 */
#include "document/SlicedCounts.h"

#include <algorithm>
#include <utility>

#include "document/IntegerCells.h"

SlicedCounts::SlicedCounts(IntegerCells& cells, std::function<void()> counted, Limits limits,
                           QObject* parent)
    : SlicedRead(cells, limits, parent), counted_(std::move(counted)) {
    statistics_.markAll(0);
    start();
}

void SlicedCounts::start() {
    // A read under way needs no start: after changed(), cellsChanged() goes on to areaChanged(),
    // which adds the bands.
    if (reading()) return;
    startRead();
    // A few tiles are counted before the change returns; many, between events only,
    // beside the other work a large change brings.
    if (statistics_.markedTiles() <= kTilesAtOnce) runSlice();
}

int SlicedCounts::parts() const {
    return (statistics_.tileRows() + kBandTiles - 1) / kBandTiles;
}

SlicedCounts::Part SlicedCounts::partOf(std::size_t band) const {
    // Bands are numbered part by part along each tile row. With 40 tile rows there are 3 parts:
    // band 7 is tile row 2, tiles 16 to 31, and band 8 stops at 40 instead of 48.
    const int tileRow = int(band) / parts(), first = int(band) % parts() * kBandTiles;
    return {tileRow, first, std::min(statistics_.tileRows(), first + kBandTiles)};
}

std::size_t SlicedCounts::beginRead(int nodes) {
    // At an unchanged size the marks set by changed() stand, so a small edit does not recount the
    // whole grid.
    if (nodes != statistics_.nodes()) statistics_.markAll(nodes);
    return std::size_t(statistics_.tileRows()) * std::size_t(parts());
}

bool SlicedCounts::startsWith(std::size_t band) const {
    const Part part = partOf(band);
    return statistics_.anyMarked(part.tileRow, part.first, part.end);
}

void SlicedCounts::readBand(const int32_t* values, std::size_t band) {
    const Part part = partOf(band);
    statistics_.countMarked(values, part.tileRow, part.first, part.end);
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
            // Tiles count from the first value cell: with one fixed column and row, grid cell (3,
            // 5) is value (2, 4).
            statistics_.markArea(change.area.translated(-cells_.fixedCols(), -cells_.fixedRows()));
            break;
    }
    start();
}

void SlicedCounts::areaChanged(const QRect& area) {
    // The parts with tiles of the area, or with those of the pairs across the
    // diagonal, which changed() has marked.
    const auto mark = [this](int firstTileRow, int lastTileRow) {
        // Looks at every part of the tile rows and lets the marks decide, so changed() must have
        // marked the area before.
        for (int tr = firstTileRow; tr <= lastTileRow; ++tr)
            for (int part = 0; part < parts(); ++part) {
                const std::size_t band = std::size_t(tr) * std::size_t(parts()) + std::size_t(part);
                if (startsWith(band)) markBand(band);
            }
    };
    mark(area.top() / MatrixStatistics::kTile, area.bottom() / MatrixStatistics::kTile);
    mark(area.left() / MatrixStatistics::kTile, area.right() / MatrixStatistics::kTile);
}

void SlicedCounts::endRead() {
    // Summed first, so that counted_ finds the new totals in statistics().
    statistics_.sumTiles();
    counted_();
}
