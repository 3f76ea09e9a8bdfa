/*
 * Moves weights and node names between the global document (Matrix, Knotennamen) and the grids
 * that a GridBinding has made current. Setting up a document follows one order: storage is
 * obtained, the document variables are replaced, layOutGrids sizes the grids, and only then are
 * values and names copied in. The copying procedures take the matrix grid's size as already
 * matching. Changes to grid cells end with one notify call for the whole batch.
 */
#include "document/MatrixProcedures.h"

#include <cstring>
#include <stdexcept>
#include <utility>

#include "document/CodePage1252.h"
#include "document/GraphDocument.h"
#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

namespace {

IntegerCells* matrixGrid = nullptr;
TextCells* namesGrid = nullptr;

IntegerCells& grid() {
    if (!matrixGrid) throw std::logic_error("matrix grid not bound");
    return *matrixGrid;
}

// The grid's value storage for n nodes: empty when the present one fits.
ZeroedBuffer gridStorageFor(int n) {
    return grid().fits(n, n) ? ZeroedBuffer() : IntegerCells::allocate(n, n);
}

// Steps 2 to 4 of MatrixInitialisieren, once all memory is had.
void layOutGrids(int n, ZeroedBuffer gridValues) {
    IntegerCells& cells = grid();
    cells.resizeWith(n + 2, n + 2, std::move(gridValues));
    // Column and row 0 carry the names, column and row 1 the numbers, so node k sits at index k +
    // 1: node 1 at 2.
    for (int k = 1; k <= n; ++k) {
        const QString number = QString::number(k);
        const QString name = FromCodePage(DefaultName(k));
        cells.setTextQuietly(k + 1, 1, number);
        cells.setTextQuietly(1, k + 1, number);
        cells.setTextQuietly(k + 1, 0, name);
        cells.setTextQuietly(0, k + 1, name);
    }
    cells.notifyFixedChanged();

    if (namesGrid) {
        namesGrid->resize(2, n + 1);
        namesGrid->setTextQuietly(0, 0, QStringLiteral("Knoten-Index"));
        namesGrid->setTextQuietly(1, 0, QStringLiteral("Knoten-Name"));
        for (int k = 1; k <= n; ++k) namesGrid->setTextQuietly(0, k, QString::number(k));
        namesGrid->notifyFixedChanged();
        // Reads Knotennamen, so callers must have put the new names there before laying out the
        // grids.
        FillNamesList();
    }
}

}  // namespace

// Each binding remembers the pair it displaced, and the destructor puts that pair back; ending
// bindings out of order would restore the wrong one.
GridBinding::GridBinding(IntegerCells& matrix, TextCells* names)
    : previousMatrixGrid_(std::exchange(matrixGrid, &matrix)),
      previousNamesGrid_(std::exchange(namesGrid, names)) {}

GridBinding::~GridBinding() {
    matrixGrid = previousMatrixGrid_;
    namesGrid = previousNamesGrid_;
}

IntegerCells& BoundMatrixGrid() {
    return grid();
}

TextCells* BoundNamesGrid() {
    return namesGrid;
}

void MatrixInitialisieren(int n) {
    if (n < kMinNodes || n > kMaxNodes) throw std::out_of_range("node count outside 1 to 9999");
    // Everything that can fail comes first, so a failure changes nothing.
    WeightMatrix weights = n == Matrix.size() ? WeightMatrix() : WeightMatrix::zeroed(n);
    // Throws when no grid is bound, still ahead of the first change to the document.
    ZeroedBuffer gridValues = gridStorageFor(n);
    std::vector<std::string> names = DefaultNames(n);

    if (weights.empty())
        Matrix.fillZero();
    else
        Matrix = std::move(weights);
    Knotennamen = std::move(names);
    layOutGrids(n, std::move(gridValues));
}

void MatrixNullen() {
    IntegerCells& cells = grid();
    cells.zeroValues();
    cells.notifyValuesChanged();
}

void MatrixAnzeigen() {
    IntegerCells& cells = grid();
    // A block copy works because both sides hold their rows one after another in the same order;
    // the grid must already have room for cellCount() values.
    WorkerPool::CopyCells(cells.values(), Matrix.data(), Matrix.cellCount());
    cells.clearOddTexts();
    cells.notifyValuesChanged();
}

void MatrixUebernehmen() {
    const IntegerCells& cells = grid();
    const int n = NodeCount();
    const auto invalid = cells.firstInvalidColumnMajor();
    if (!invalid) {
        WorkerPool::CopyCells(Matrix.data(), cells.values(), Matrix.cellCount());
        return;
    }
    // Columns before the bad cell, then the bad cell's column down to it.
    const int32_t* values = cells.values();
    for (int r = 0; r < n; ++r) {
        // With the bad cell at column 2, row 3, rows 0 to 2 copy three weights and the rows from 3
        // on copy two. If it is in column 0, the rows from the bad cell on get -1 and copy
        // nothing.
        const int lastCol = r < invalid->valueRow ? invalid->valueCol : invalid->valueCol - 1;
        const std::size_t rowStart = std::size_t(r) * std::size_t(n);
        if (lastCol >= 0)
            std::memcpy(Matrix.row(r), values + rowStart,
                        std::size_t(lastCol + 1) * sizeof(int32_t));
    }
    ThrowConvertError(invalid->text);
}

void NamenAnzeigen() {
    IntegerCells& cells = grid();
    for (int i = 0; i < NodeCount(); ++i) {
        const QString name = FromCodePage(Knotennamen[std::size_t(i)]);
        cells.setTextQuietly(0, i + 2, name);
        cells.setTextQuietly(i + 2, 0, name);
    }
    cells.notifyFixedChanged();
}

bool RepairMatrixCells() {
    IntegerCells& cells = grid();
    const bool repaired = cells.repairInvalid() > 0;
    if (repaired) cells.notifyValuesChanged();
    return repaired;
}

void FillNamesList() {
    if (!namesGrid) return;
    // Row 0 is the heading, so a list of 5 rows takes at most 4 names, even if the document has
    // more nodes.
    const int n = std::min(NodeCount(), namesGrid->rowCount() - 1);
    for (int k = 1; k <= n; ++k)
        namesGrid->setTextQuietly(1, k, FromCodePage(Knotennamen[std::size_t(k - 1)]));
    namesGrid->notifyValuesChanged();
}

void TakeNamesFromList() {
    if (!namesGrid) return;
    // Names of nodes beyond the list's rows keep their old value.
    const int n = std::min(NodeCount(), namesGrid->rowCount() - 1);
    for (int k = 1; k <= n; ++k)
        Knotennamen[std::size_t(k - 1)] = NameFromEditor(namesGrid->text(1, k));
}

void InstallDocument(WeightMatrix weights, std::vector<std::string> names) {
    const int n = weights.size();
    if (n < kMinNodes || n > kMaxNodes || names.size() != std::size_t(n))
        throw std::invalid_argument("document to install is malformed");
    ZeroedBuffer gridValues = gridStorageFor(n);

    Matrix = std::move(weights);
    Knotennamen = std::move(names);
    layOutGrids(n, std::move(gridValues));
    MatrixAnzeigen();
    // Replaces the default names that layOutGrids wrote into the headers.
    NamenAnzeigen();
}
