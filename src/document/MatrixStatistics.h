#pragma once

#include <QRect>
#include <QString>
#include <cstdint>
#include <vector>

class IntegerCells;

// What the graph of the matrix grid holds, kept up to date per changed area: the
// nodes, the edges (weights that are not 0), the loops among them (on the
// diagonal), how many pairs of nodes are joined one way otherwise than the other,
// and the smallest and the largest weight. A cell whose text is no integer text
// weighs 0, as it does everywhere.
//
// The cells are counted in square tiles; an edit counts its tiles again (and, for
// the pairs, the tiles across the diagonal from them), never the whole matrix.
class MatrixStatistics {
public:
    struct Counts {
        int nodes = 0;
        int64_t edges = 0;
        int64_t loops = 0;
        int64_t asymmetricPairs = 0;
        int32_t smallest = 0;  // of the weights that are not 0; 0 when there is none
        int32_t largest = 0;

        // Every weight equals its mirror image across the diagonal: the matrix is
        // that of an undirected graph.
        bool symmetric() const { return asymmetricPairs == 0; }
        // The edges with each pair of mirror images counted once, a loop once too:
        // the undirected edges of a symmetric matrix.
        int64_t edgePairs() const { return (edges - loops) / 2 + loops; }
        // The edges of the graph the matrix stands for: pairs when it is symmetric,
        // else every weight that is not 0.
        int64_t graphEdges() const { return symmetric() ? edgePairs() : edges; }
    };

    // The side of a tile in cells.
    static constexpr int kTile = 64;

    // Counts all the cells of a square grid.
    void rebuild(const IntegerCells& cells);
    // Counts again the tiles that cells of area (grid coordinates) fall in.
    void update(const IntegerCells& cells, const QRect& area);

    // The same in steps, as SlicedCounts takes them: every tile of n x n cells, or
    // those that value cells of area fall in, to be counted (again); counting the
    // marked tiles of tile row tileRow, tile columns first to end, from the values
    // (parts of different rows, or of none, side by side); and the counts from the
    // tiles once none is marked.
    void markAll(int n);
    void markArea(const QRect& area);
    void countMarked(const int32_t* values, int tileRow, int first, int end);
    bool anyMarked(int tileRow, int first, int end) const;
    std::size_t markedTiles() const;
    void sumTiles();
    int nodes() const { return n_; }
    int tileRows() const { return tiles_; }

    const Counts& counts() const { return counts_; }
    bool symmetric() const { return counts_.symmetric(); }
    // The largest magnitude of any weight.
    uint32_t largestMagnitude() const;

private:
    struct Tile {
        int32_t nonZero = 0;
        int32_t loops = 0;
        int32_t asymmetric = 0;  // of the pairs this tile owns: its cells above the diagonal
        int32_t smallest = 0;
        int32_t largest = 0;
    };

    // The marked tiles of tile rows first to end, side by side.
    void countMarked(const int32_t* values, int firstRow, int endRow);
    void countTile(const int32_t* values, int tileRow, int tileCol);

    int n_ = 0;
    int tiles_ = 0;  // tiles along a side
    std::vector<Tile> tileCounts_;
    std::vector<uint8_t> marked_;  // per tile, to be counted (again)
    Counts counts_;
};

// The status line of the graph: "12 Knoten · 30 Kanten · 2 Schleifen · nicht
// symmetrisch · Gewichte −5 bis 17"; a symmetric matrix counts its edges as pairs,
// "12 Knoten · 16 Kanten, ungerichtet · 2 Schleifen · symmetrisch · …".
QString CountsText(const MatrixStatistics::Counts& counts);
// A number as the counts are written: German digit groups ("9.999") and the minus
// sign of typesetting; with the noun of one (UTF-8) or of many after it.
QString CountNumber(int64_t value);
QString Counted(int64_t count, const char* one, const char* many);
