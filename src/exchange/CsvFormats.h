#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/ForeignFormats.h"

class ByteSource;
class SafeFileWriter;
class WeightMatrix;

// The adjacency matrix as CSV: ";" and the names, then per row its name and its
// weights, e.g. ";A;B" / "A;0;5" / "B;7;0". Read with ";", "," or tab as the
// separator, the first of them in line 1, with or without the name row (line 1
// is one when its first field is empty or it holds a field that is no integer
// text) and with or without the name column (there when the corner is empty or
// the first field of a row is no integer text). An empty field is 0; every row
// holds n weights, and there are n rows.
//
// Both CSV formats are read as UTF-8 when the file begins with the UTF-8
// byte-order mark or is valid UTF-8 throughout, else as Windows-1252; weights
// are integer text or decimals whose fraction is 0 (ForeignWeight).
void WriteCsvMatrix(SafeFileWriter& file, const WeightRows& weights,
                    const std::vector<std::string>& names);
// With GraphStorage::Sparse the weights go into edges, in memory in proportion to
// them rather than to the cells.
ForeignGraph ReadCsvMatrix(ByteSource& file, GraphStorage storage = GraphStorage::Dense);

// The edge list: "Source;Target;Weight", then one line per weight that is not 0,
// row before column. Nodes go by name, or by number from 1 throughout the file
// when a name is empty, repeated or integer text. Nodes without any edge are not
// in the file. A symmetric matrix is written as an undirected graph: each pair
// once (row not after column), the header "Source;Target;Weight;Type" and each
// line ending in ";Undirected".
//
// Read: with a header when line 1 names a column Source, Target or Weight (in any
// case); it must then name both Source and Target, its other columns are
// ignored. Without a header the columns are source, target and weight. A missing
// or empty weight is 1; a line whose Type is "Undirected" gives both directions.
// When every node is integer text, node k is number k and n the highest one, or,
// when a node is numbered 0, node k is number k - 1, named by its number; else
// nodes are names, in the order they first appear.
void WriteCsvEdges(SafeFileWriter& file, const WeightRows& weights,
                   const std::vector<std::string>& names);
ForeignGraph ReadCsvEdges(ByteSource& file, GraphStorage storage);

// The columns a header line names, by their names in any case.
struct EdgeListColumns {
    std::optional<std::size_t> source;
    std::optional<std::size_t> target;
    std::optional<std::size_t> weight;
    std::optional<std::size_t> type;
};
EdgeListColumns EdgeListColumnsOf(const std::vector<std::string_view>& header);

// Whether the CSV file is an edge list: its first line names the columns Source
// and Target. Throws EInOutError, EFormatError for a quote never closed.
bool IsCsvEdgeList(ByteSource& file);

// Whether the edge list writes numbers for these names.
bool EdgesByNumber(const std::vector<std::string>& names);
