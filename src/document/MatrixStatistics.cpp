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
    n_ = std::min(cells.valueCols(), cells.valueRows());
    tiles_ = (n_ + kTile - 1) / kTile;
    tileCounts_.assign(std::size_t(tiles_) * std::size_t(tiles_), Tile{});
    countTiles(cells, 0, tiles_, 0, tiles_);
    sumTiles();
}

void MatrixStatistics::update(const IntegerCells& cells, const QRect& area) {
    if (std::min(cells.valueCols(), cells.valueRows()) != n_ || n_ == 0) return;
    const QRect values =
        area.translated(-cells.fixedCols(), -cells.fixedRows()) & QRect(0, 0, n_, n_);
    if (values.isEmpty()) return;
    const int firstRow = values.top() / kTile, endRow = values.bottom() / kTile + 1;
    const int firstCol = values.left() / kTile, endCol = values.right() / kTile + 1;
    countTiles(cells, firstRow, endRow, firstCol, endCol);
    // A pair's other half lies across the diagonal; its tile may own the pair.
    if (firstRow != firstCol || endRow != endCol)
        countTiles(cells, firstCol, endCol, firstRow, endRow);
    sumTiles();
}

void MatrixStatistics::countTiles(const IntegerCells& cells, int firstRow, int endRow, int firstCol,
                                  int endCol) {
    const int32_t* values = cells.values();
    // Tile rows taken in turn, since the rows near the top own more pairs.
    const auto band = [this, values, firstRow, endRow, firstCol, endCol](int first, int stride) {
        for (int tr = firstRow + first; tr < endRow; tr += stride)
            for (int tc = firstCol; tc < endCol; ++tc) countTile(values, tr, tc);
    };
    const int rows = endRow - firstRow;
    if (rows * (endCol - firstCol) < kTilesForThreads) {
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
            smallest = std::min(smallest, weight == 0 ? INT32_MAX : weight);
            largest = std::max(largest, weight == 0 ? INT32_MIN : weight);
        }
        tile.nonZero += nonZero;
        if (r >= left && r < right) tile.loops += line[r] != 0;
        // The pairs (r, c) with r < c: the other half is in row c, column r.
        if (ownsPairs) {
            const int32_t* across = mirror[r - top];
            int32_t asymmetric = 0;
            for (int c = std::max(left, r + 1); c < right; ++c)
                asymmetric += line[c] != across[c - left];
            tile.asymmetric += asymmetric;
        }
    }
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
    return std::max(WeightMagnitude(counts_.smallest), WeightMagnitude(counts_.largest));
}

QString CountNumber(int64_t value) {
    // The minus sign of typesetting, not the hyphen.
    QString text = QLocale(QLocale::German).toString(qlonglong(value));
    if (text.startsWith(u'-')) text[0] = QChar(0x2212);
    return text;
}

QString Counted(int64_t count, const char* one, const char* many) {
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
    if (counts.edges == 1)
        items << QStringLiteral("Gewicht ") + CountNumber(counts.largest);
    else if (counts.edges > 1 && counts.smallest == counts.largest)
        items << QStringLiteral("alle Gewichte ") + CountNumber(counts.largest);
    else if (counts.edges > 1)
        items << QStringLiteral("Gewichte ") + CountNumber(counts.smallest) +
                     QStringLiteral(" bis ") + CountNumber(counts.largest);
    return items.join(QStringLiteral(" · "));
}
