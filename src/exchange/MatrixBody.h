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

// Row r's values, column 0 first, a zero as "0", each followed by ";" (the matrix
// body) or, with separatorFirst, preceded by it (the CSV matrix, after the row's
// name); the zeros between two weights are copied at once. Returns the end.
char* FormatMatrixRow(const WeightRows& weights, int r, bool separatorFirst, char* out);

// Reads weights.size() lines into weights, which must be all zero. A field that
// is not integer text throws EConvertError, a line with more values than nodes
// EFormatError; the entries stored before stay.
void ReadMatrixBody(LineReader& file, WeightMatrix& weights);

// One body line into row (n cells, all zero); lineNumber is the line's number in
// the file, for the message.
void ReadMatrixLine(std::string_view line, int lineNumber, int32_t* row, int n);
