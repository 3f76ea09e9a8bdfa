#pragma once

#include <QString>
#include <QStringList>

// "kantrel --convert IN OUT [--list] [--edges]" without a window: reads IN and
// writes OUT, each in the format its extension names: ".txt" the exchange file,
// ".csv" the CSV matrix (read as the edge list when its first line names the
// columns Source and Target), ".graphml", ".dot" (written only).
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
