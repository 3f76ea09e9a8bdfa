/*
 * Counts edges, loops, asymmetric pairs and the weight range of a square matrix, and words them as
 * German text. The matrix is split into square tiles with a flag each: marking sets flags,
 * countMarked recounts flagged tiles and clears their flags, and sumTiles folds all tiles into
 * counts_. The steps must run in that order, as counts_ stays old until the last one. An edit thus
 * needs a recount of the tiles it touches and their mirror images, not of the whole matrix.
 */
#include "document/MatrixStatistics.h"

#include <QLocale>
#include <QStringList>
#include <algorithm>

#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

namespace {

// Tiles by the hundred are counted in bands of tile rows, one thread each.
constexpr int kTilesForThreads = 256;

}  // namespace

void MatrixStatistics::rebuild(const IntegerCells& cells) {
    markAll(std::min(cells.valueCols(), cells.valueRows()));
    countMarked(cells.values(), 0, tiles_);
    sumTiles();
}

void MatrixStatistics::update(const IntegerCells& cells, const QRect& area) {
    // The counts stay as they are when the grid has another size than the tiles were laid out for.
    if (std::min(cells.valueCols(), cells.valueRows()) != n_ || n_ == 0) return;
    const QRect values = area.translated(-cells.fixedCols(), -cells.fixedRows());
    markArea(values);
    // Its edges bound the tile rows to look through, the mirrored ones included: an area in tile
    // row 1, tile column 4 has rows 1 to 4 looked through, where only flagged tiles are counted.
    const QRect inside = values & QRect(0, 0, n_, n_);
    if (inside.isEmpty()) return;
    // The tiles across the diagonal, whose pairs the area's cells are halves of.
    countMarked(cells.values(), std::min(inside.top(), inside.left()) / kTile,
                std::max(inside.bottom(), inside.right()) / kTile + 1);
    sumTiles();
}

void MatrixStatistics::markAll(int n) {
    n_ = n;
    tiles_ = (n_ + kTile - 1) / kTile;
    tileCounts_.assign(std::size_t(tiles_) * std::size_t(tiles_), Tile{});
    marked_.assign(tileCounts_.size(), 1);
}

void MatrixStatistics::markArea(const QRect& area) {
    const QRect values = area & QRect(0, 0, n_, n_);
    if (values.isEmpty()) return;
    const int firstRow = values.top() / kTile, lastRow = values.bottom() / kTile;
    const int firstCol = values.left() / kTile, lastCol = values.right() / kTile;
    // A pair's other half lies across the diagonal; its tile may own the pair.
    for (int tr = firstRow; tr <= lastRow; ++tr)
        for (int tc = firstCol; tc <= lastCol; ++tc) {
            marked_[std::size_t(tr) * std::size_t(tiles_) + std::size_t(tc)] = 1;
            // An edit in tile (5, 2) changes pairs counted by tile (2, 5), so both are flagged.
            marked_[std::size_t(tc) * std::size_t(tiles_) + std::size_t(tr)] = 1;
        }
}

void MatrixStatistics::countMarked(const int32_t* values, int tileRow, int first, int end) {
    for (int tc = first; tc < end; ++tc) {
        // Each flag is a byte of its own, so threads at work on different tiles can clear theirs
        // without a lock.
        uint8_t& marked = marked_[std::size_t(tileRow) * std::size_t(tiles_) + std::size_t(tc)];
        if (!marked) continue;
        countTile(values, tileRow, tc);
        marked = 0;
    }
}

std::size_t MatrixStatistics::markedTiles() const {
    return std::size_t(std::count(marked_.begin(), marked_.end(), 1));
}

bool MatrixStatistics::anyMarked(int tileRow, int first, int end) const {
    const auto row = marked_.begin() + std::ptrdiff_t(tileRow) * tiles_;
    return std::find(row + first, row + end, 1) != row + end;
}

void MatrixStatistics::countMarked(const int32_t* values, int firstRow, int endRow) {
    // Tile rows taken in turn, since the rows near the top own more pairs.
    const auto band = [this, values, firstRow, endRow](int first, int stride) {
        // With 10 rows and a stride of 4, the band starting at 1 takes rows 1, 5 and 9, which
        // spreads the costly upper rows over the bands.
        for (int tr = firstRow + first; tr < endRow; tr += stride)
            countMarked(values, tr, 0, tiles_);
    };
    const int rows = endRow - firstRow;
    const auto from = marked_.begin() + std::ptrdiff_t(firstRow) * tiles_;
    if (std::count(from, from + std::ptrdiff_t(rows) * tiles_, 1) < kTilesForThreads) {
        band(0, 1);
        return;
    }
    const int threads = std::clamp(WorkerPool::WorkerCount(), 1, 8);
    WorkerPool::ForEach(std::size_t(std::min(threads, rows)),
                        [&](std::size_t first) { band(int(first), threads); });
}

void MatrixStatistics::countTile(const int32_t* values, int tileRow, int tileCol) {
    const std::size_t n = std::size_t(n_);
    const int top = tileRow * kTile, bottom = std::min(n_, top + kTile);
    const int left = tileCol * kTile, right = std::min(n_, left + kTile);
    Tile tile;
    int32_t smallest = INT32_MAX, largest = INT32_MIN;
    // The cells across the diagonal, turned: mirror[r - top][c - left] is the cell of
    // row c, column r. Read row after row and compared along a row, both in order.
    const bool ownsPairs = tileRow <= tileCol;
    // Pairs are counted in the tiles on or above the diagonal, so each pair counts once. Without
    // this copy, the other halves would be read down a column, a whole matrix row apart.
    int32_t mirror[kTile][kTile];
    if (ownsPairs) {
        for (int c = left; c < right; ++c) {
            const int32_t* line = values + std::size_t(c) * n;
            for (int r = top; r < bottom; ++r) mirror[r - top][c - left] = line[r];
        }
    }
    for (int r = top; r < bottom; ++r) {
        const int32_t* line = values + std::size_t(r) * n;
        // Plain reductions, which the compiler vectorises; zeros take no part in the
        // smallest and largest weight.
        int32_t nonZero = 0;
        for (int c = left; c < right; ++c) {
            const int32_t weight = line[c];
            nonZero += weight != 0;
            // A zero is replaced by the starting value and so changes nothing: 4, 0, 9 gives
            // smallest 4 and not 0.
            smallest = std::min(smallest, weight == 0 ? INT32_MAX : weight);
            largest = std::max(largest, weight == 0 ? INT32_MIN : weight);
        }
        tile.nonZero += nonZero;
        // The diagonal cell of row r lies in this tile only when the tile is itself on the
        // diagonal.
        if (r >= left && r < right) tile.loops += line[r] != 0;
        // The pairs (r, c) with r < c: the other half is in row c, column r.
        if (ownsPairs) {
            const int32_t* across = mirror[r - top];
            int32_t asymmetric = 0;
            // Starting at r + 1 leaves out the diagonal and the lower half in a diagonal tile; in
            // a tile further right, left is already greater than r.
            for (int c = std::max(left, r + 1); c < right; ++c)
                asymmetric += line[c] != across[c - left];
            tile.asymmetric += asymmetric;
        }
    }
    // Without a weight the two still hold their extreme starting values, which must not get into
    // the tile.
    if (tile.nonZero > 0) {
        tile.smallest = smallest;
        tile.largest = largest;
    }
    tileCounts_[std::size_t(tileRow) * std::size_t(tiles_) + std::size_t(tileCol)] = tile;
}

void MatrixStatistics::sumTiles() {
    Counts counts;
    counts.nodes = n_;
    int32_t smallest = INT32_MAX, largest = INT32_MIN;
    for (const Tile& tile : tileCounts_) {
        counts.edges += tile.nonZero;
        counts.loops += tile.loops;
        counts.asymmetricPairs += tile.asymmetric;
        if (tile.nonZero == 0) continue;
        smallest = std::min(smallest, tile.smallest);
        largest = std::max(largest, tile.largest);
    }
    if (counts.edges > 0) {
        counts.smallest = smallest;
        counts.largest = largest;
    }
    counts_ = counts;
}

uint32_t MatrixStatistics::largestMagnitude() const {
    // The magnitude is greatest at one end of the range: weights from -9 to 4 give 9.
    return std::max(WeightMagnitude(counts_.smallest), WeightMagnitude(counts_.largest));
}

QString CountNumber(int64_t value) {
    // The minus sign of typesetting, not the hyphen.
    QString text = QLocale(QLocale::German).toString(qlonglong(value));
    if (text.startsWith(u'-')) text[0] = QChar(0x2212);
    return text;
}

QString Counted(int64_t count, const char* one, const char* many) {
    // Only exactly 1 takes the singular; 0 takes the plural, as in 0 Kanten.
    return CountNumber(count) + u' ' + QString::fromUtf8(count == 1 ? one : many);
}

QString CountsText(const MatrixStatistics::Counts& counts) {
    QStringList items{Counted(counts.nodes, "Knoten", "Knoten")};
    if (counts.edges == 0) {
        items << QStringLiteral("keine Kanten");
    } else {
        const QString edges = Counted(counts.graphEdges(), "Kante", "Kanten");
        items << (counts.symmetric() ? edges + QStringLiteral(", ungerichtet") : edges)
              << Counted(counts.loops, "Schleife", "Schleifen");
    }
    items << (counts.symmetric() ? QStringLiteral("symmetrisch")
                                 : QStringLiteral("nicht symmetrisch"));
    // edges counts cells that are not 0, so a single undirected edge between two nodes has 2 and
    // is worded with alle Gewichte.
    if (counts.edges == 1)
        items << QStringLiteral("Gewicht ") + CountNumber(counts.largest);
    else if (counts.edges > 1 && counts.smallest == counts.largest)
        items << QStringLiteral("alle Gewichte ") + CountNumber(counts.largest);
    else if (counts.edges > 1)
        items << QStringLiteral("Gewichte ") + CountNumber(counts.smallest) +
                     QStringLiteral(" bis ") + CountNumber(counts.largest);
    return items.join(QStringLiteral(" · "));
}
