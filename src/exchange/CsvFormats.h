#pragma once

#include <string>
#include <vector>

#include "exchange/ForeignFormats.h"

class ByteSource;
class LineWriter;
class WeightMatrix;

// The adjacency matrix as CSV: ";" and the names, then per row its name and its
// weights, e.g. ";A;B" / "A;0;5" / "B;7;0". Read with ";", "," or tab as the
// separator, the first of them in line 1, with or without the name row (line 1
// is one when its first field is empty or it holds a field that is no integer
// text) and with or without the name column (there when the corner is empty or
// the first field of a row is no integer text). An empty field is 0; every row
// holds n weights, and there are n rows.
void WriteCsvMatrix(LineWriter& file, const WeightMatrix& weights,
                    const std::vector<std::string>& names);
ForeignGraph ReadCsvMatrix(ByteSource& file);

// The edge list: "Source;Target;Weight", then one line per weight that is not 0,
// row before column. Nodes go by name, or by number from 1 throughout the file
// when a name is empty, repeated or integer text. Nodes without any edge are not
// in the file.
//
// Read: the header is there when the first field is "Source" (in any case); its
// columns "Source", "Target" and "Weight" are found by name, else they are the
// first three. A missing or empty weight is 1. When every node is integer text,
// node k is number k and n the highest one; else nodes are names, in the order
// they first appear.
void WriteCsvEdges(LineWriter& file, const WeightMatrix& weights,
                   const std::vector<std::string>& names);
ForeignGraph ReadCsvEdges(ByteSource& file);

// Whether the edge list writes numbers for these names.
bool EdgesByNumber(const std::vector<std::string>& names);
