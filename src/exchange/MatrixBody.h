#pragma once

#include <cstdint>
#include <string_view>

class LineReader;
class SafeFileWriter;
class WeightMatrix;
class WeightRows;

// The matrix body: one line per row, row 0 first; every weight of the row, column
// 0 first, followed by ";".

void WriteMatrixBody(SafeFileWriter& file, const WeightRows& weights);

// "0;" once for each cell of a row of the largest matrix, and once more: the zeros
// between two weights copied at once, for the matrix body from its start ("0;0;"),
// for the CSV matrix from its second character (";0;0").
std::string_view ZeroFields();

// Reads weights.size() lines into weights, which must be all zero. A field that
// is not integer text throws EConvertError, a line with more values than nodes
// EFormatError; the entries stored before stay.
void ReadMatrixBody(LineReader& file, WeightMatrix& weights);

// One body line into row (n cells, all zero); lineNumber is the line's number in
// the file, for the message.
void ReadMatrixLine(std::string_view line, int lineNumber, int32_t* row, int n);
