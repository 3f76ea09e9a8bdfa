#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "document/WeightMatrix.h"
#include "exchange/ForeignText.h"
#include "exchange/SparseGraph.h"

// "kantrel --convert IN OUT [--list] [--edges]" without a window: reads IN and
// writes OUT, each in the format its extension names in the table of formats
// (ForeignFormats.h): ".txt" the exchange file, ".csv" the CSV matrix (read as
// the edge list when its first line names the columns Source and Target),
// ".graphml", ".dot" or ".gv" (written only). From every format but the exchange
// file with the matrix body the graph goes as a sparse graph, in memory in
// proportion to its edges, to every format; the same bytes are written as
// through the matrix.
struct ConversionResult {
    int status = 0;  // 0 when OUT was written
    // German, for stderr: why OUT was not written, or, with status 0, what the
    // reading of IN assumed or changed (its encoding, names changed to fit the
    // code page); empty when there is nothing to tell.
    QString error;
};

// How OUT is written; IN is always read by its extension and content.
struct ConversionOptions {
    bool listBody = false;  // an exchange file with the list body, not the matrix body
    bool edgeList = false;  // a .csv file as the edge list, not the matrix
};

ConversionResult ConvertFiles(const QString& in, const QString& out, ConversionOptions options);

// Reads a graph from any file --convert reads, by its extension and content:
// status 0 and graph filled, or the status and message with which --convert would
// fail. With GraphStorage::Sparse every file but an exchange file with the matrix
// body is read into edges, that one into weights.
struct ReadGraph {
    GraphStorage storage = GraphStorage::Dense;  // which of the two holds the graph
    WeightMatrix weights;
    SparseGraph edges;
    std::vector<std::string> names;
    ImportNotes notes;  // what the reading assumed or changed
};
ConversionResult ReadGraphFile(const QString& path, ReadGraph& graph,
                               GraphStorage storage = GraphStorage::Dense);
