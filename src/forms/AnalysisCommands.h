#pragma once

#include <QString>

#include "forms/CommandLine.h"

// The analysis without a window, for the command line. The error, if any, is the
// German text alone, without the line's frame.

// "kantrel --analyse IN OUT.csv": the node table of the graph in IN (any file
// --convert reads) written to OUT as CSV.
CommandOutput RunAnalyse(const QString& in, const QString& out);

// "kantrel --path IN FROM TO": the shortest path, weights as lengths, between the
// nodes FROM and TO (a number or a name, as "Gehe zu Knoten…" takes them); status 1
// when there is none.
CommandOutput RunPath(const QString& in, const QString& from, const QString& to);
