#pragma once

#include <QString>
#include <QStringList>

// The analysis without a window, for the command line.
struct CommandOutcome {
    int status = 0;
    QString output;  // for stdout
    QString error;   // German, for stderr
};

// "kantrel --analyse IN OUT.csv": the node table of the graph in IN (any file
// --convert reads) written to OUT as CSV.
CommandOutcome RunAnalyse(const QString& in, const QString& out);

// "kantrel --path IN FROM TO": the shortest path, weights as lengths, between the
// nodes FROM and TO (a number or a name, as "Gehe zu Knoten…" takes them); status 1
// when there is none.
CommandOutcome RunPath(const QString& in, const QString& from, const QString& to);

// Writes the outcome's output to stdout and its error to stderr ("kantrel: …."),
// and returns its status.
int ReportOutcome(const CommandOutcome& outcome);

// The command line after the program's name, when it starts with "--analyse" or
// "--path": the outcome of that command, or of a wrong call.
CommandOutcome RunAnalysisCommand(const QStringList& arguments);
