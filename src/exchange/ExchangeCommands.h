#pragma once

#include <QString>
#include <string>
#include <vector>

#include "document/WeightMatrix.h"
#include "exchange/BodyFormat.h"
#include "exchange/SparseGraph.h"

// The import and export of exchange files as the main window's buttons run them,
// without any window: paths, whole-file reading and writing, and the messages.

// "Data/" + the text of the file name field + ".txt", the text exactly as typed.
QString ExchangePath(const QString& fieldText);

// Writes header, body and names of the program's document (Matrix, Knotennamen)
// to path. The file is replaced only once it is completely written and on disk;
// on any error an existing file keeps its old content. Throws EInOutError.
void WriteExchangeFile(const QString& path, BodyFormat format);
// The same for any document, its weights a matrix or a sparse graph.
void WriteExchangeFile(const QString& path, BodyFormat format, const WeightRows& weights,
                       const std::vector<std::string>& names);

// "Die Matrix wurde in die Datei <text>.txt als Matrix geschrieben!" or "... als
// Liste geschrieben!".
QString ExportMessage(const QString& fieldText, BodyFormat format);

// A whole exchange file, read into a document of its own.
struct ImportedFile {
    // False when the node count of line 2 lies outside 1 to 9999; then only n
    // and format are set.
    bool lengthCompatible = true;
    BodyFormat format = BodyFormat::FullMatrix;
    int n = 0;
    // Which of weights and edges holds the body: edges only for the list body
    // read into a sparse graph.
    GraphStorage storage = GraphStorage::Dense;
    WeightMatrix weights;
    SparseGraph edges;
    // n names: those of the file, default names for the ones it lacks.
    std::vector<std::string> names;
};

// Reads header, body and names of path into a new document; the program's
// document is not touched, so a failure leaves the program as it was. Throws
// EInOutError, EConvertError, EFormatError and, for a node count whose matrix
// cannot be had, EOutOfMemory. With GraphStorage::Sparse a list body is read into
// a sparse graph; the matrix body always goes into the matrix.
ImportedFile DateiLesen(const QString& path, GraphStorage storage = GraphStorage::Dense);

// "Eine Matrix der Größe <n> wurde als Matrix importiert!" or "Eine Liste der
// Größe <n> ...".
QString ImportMessage(BodyFormat format, int n);

// For a node count outside 1 to 9999.
QString IncompatibleLengthMessage();
