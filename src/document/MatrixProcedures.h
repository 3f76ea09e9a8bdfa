#pragma once

#include <string>
#include <vector>

#include "document/WeightMatrix.h"

class IntegerCells;
class TextCells;

// The procedures that move data between the graph document (Matrix, Knotennamen)
// and the two grids: the matrix grid and the names list of the names panel.
// Grid cells are addressed as (column, row); value cell (c + 2, r + 2) of the
// matrix grid stands for Matrix[c][r].

// Binds the procedures to the one matrix grid and, once the names panel exists, its
// names list, for as long as the binding lives; then the binding before it holds
// again. Bindings end in the reverse order of their start.
class GridBinding {
public:
    GridBinding(IntegerCells& matrixGrid, TextCells* namesGrid);
    ~GridBinding();
    GridBinding(const GridBinding&) = delete;
    GridBinding& operator=(const GridBinding&) = delete;

private:
    IntegerCells* previousMatrixGrid_;
    TextCells* previousNamesGrid_;
};

// The grids bound now: the matrix grid (throws std::logic_error when none is), and
// the names list, if any.
IntegerCells& BoundMatrixGrid();
TextCells* BoundNamesGrid();

// Resets the document to n nodes (1 to 9999) with default names, sizes the matrix
// grid to n + 2 columns and rows with number and name headers, and lays out the
// names list. Either everything happens or, when memory for n nodes cannot be
// had, nothing (EOutOfMemory). Value cells are left for the caller to fill.
void MatrixInitialisieren(int n);

// "0" into every value cell.
void MatrixNullen();

// The decimal text of Matrix[c][r] into value cell (c + 2, r + 2).
void MatrixAnzeigen();

// Converts every value cell, columns outer and rows inner, into Matrix. A cell that
// is not integer text raises EConvertError; the entries before it keep their new
// values.
void MatrixUebernehmen();

// Knotennamen into the name header row and column.
void NamenAnzeigen();

// The pass of the matrix grid's check on leaving: every value cell that is not
// integer text becomes "0". Returns whether any cell was repaired.
bool RepairMatrixCells();

// Knotennamen into the names list's name column.
void FillNamesList();
// The names list's name column into Knotennamen.
void TakeNamesFromList();

// Makes a document read elsewhere (an import) the program's document, with the
// grids as MatrixInitialisieren, MatrixAnzeigen, NamenAnzeigen and FillNamesList
// leave them. Allocates before it changes anything, so it either happens completely
// or throws EOutOfMemory with nothing changed.
void InstallDocument(WeightMatrix weights, std::vector<std::string> names);
