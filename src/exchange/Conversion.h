#pragma once

#include <QString>
#include <QStringList>
#include <string>
#include <vector>

#include "document/WeightMatrix.h"

// "kantrel --convert IN OUT [--list] [--edges]" without a window: reads IN and
// writes OUT, each in the format its extension names: ".txt" the exchange file
// (written with the matrix body, with the list body under --list), ".csv" the CSV
// matrix (the edge list under --edges; read as the edge list also when its first
// field is "Source"), ".graphml", ".dot" (written only).
struct ConversionResult {
    int status = 0;  // 0 when OUT was written
    QString error;   // German, for stderr
};

// arguments are those after "--convert".
ConversionResult ConvertFiles(const QStringList& arguments);

// Reads a graph from any file --convert reads, by its extension (".csv" as the edge
// list under edges): status 0 and graph filled, or the status and message with
// which --convert would fail.
struct ReadGraph {
    WeightMatrix weights;
    std::vector<std::string> names;
};
ConversionResult ReadGraphFile(const QString& path, bool edges, ReadGraph& graph);
