#pragma once

#include <cstdint>
#include <string_view>

class LineReader;
class SafeFileWriter;
class SparseGraph;
class WeightMatrix;
class WeightRows;

// The list body: one line per row, row 0 first. Written as "#" and then, for
// each non-zero weight, its column (from 0), "~", the weight and ";".
//
// Read in a more tolerant form: "#", ";" and ">" end a field; a field is split at
// its first "~" or "/" into column and weight, and a field with neither is a
// column of weight 1. A field with an empty column or an empty weight stores
// nothing; text after the last separator is ignored; a later entry for the same
// column wins.

void WriteListBody(SafeFileWriter& file, const WeightRows& weights);

// Reads weights.size() lines into weights, which must be all zero. Per entry the
// column is converted and checked first, then the weight: a part that is not
// integer text throws EConvertError, a column outside 0 to n-1 EFormatError; the
// entries stored before stay.
void ReadListBody(LineReader& file, WeightMatrix& weights);
// The same n lines into a sparse graph of n nodes, the same errors.
SparseGraph ReadListBodyEdges(LineReader& file, int n);

// One body line into row (n cells); lineNumber is the line's number in the file.
void ReadListLine(std::string_view line, int lineNumber, int32_t* row, int n);
