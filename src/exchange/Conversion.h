#pragma once

#include <QString>
#include <QStringList>

// "kantrel --convert IN OUT [--list] [--edges]" without a window: reads IN and
// writes OUT, each in the format its extension names: ".txt" the exchange file
// (written with the matrix body, with the list body under --list), ".csv" the CSV
// matrix (the edge list under --edges; read as the edge list also when its first
// line names the columns Source and Target), ".graphml", ".dot" (written only).
struct ConversionResult {
    int status = 0;  // 0 when OUT was written
    // German, for stderr: why OUT was not written, or, with status 0, what the
    // reading of IN assumed or changed (its encoding, names changed to fit the
    // code page); empty when there is nothing to tell.
    QString error;
};

// arguments are those after "--convert".
ConversionResult ConvertFiles(const QStringList& arguments);
