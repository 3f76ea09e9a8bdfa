/*
 * Runs whole exchange files in and out: writing puts header, body and names one after the other
 * into a SafeFileWriter, reading takes them in the same order from a LineReader. The BodyFormat
 * picks the body's reader and writer and the words of the messages through FormatInfo. Reading
 * fills an ImportedFile of its own, whose lengthCompatible has to be looked at before its
 * contents.
 */
#include "exchange/ExchangeCommands.h"

#include <QFile>

#include "document/GraphDocument.h"
#include "exchange/ExchangeHeader.h"
#include "exchange/ListBody.h"
#include "exchange/NodeNames.h"
#include "textfiles/LineReader.h"
#include "textfiles/SafeFileWriter.h"

namespace {

std::string fileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

}  // namespace

// A typed "a.txt" gives "Data/a.txt.txt", as no ending is looked for; the path is relative to the
// working directory.
QString ExchangePath(const QString& fieldText) {
    return QStringLiteral("Data/") + fieldText + QStringLiteral(".txt");
}

void WriteExchangeFile(const QString& path, BodyFormat format, const WeightRows& weights,
                       const std::vector<std::string>& names) {
    SafeFileWriter file(fileSystemPath(path));
    WriteHeader(file, format, weights.size());
    FormatInfo(format).writeBody(file, weights);
    WriteNames(file, names);
    // Has to stay last: when a write above throws, control never gets here, and the old file is
    // not replaced.
    file.commit();
}

void WriteExchangeFile(const QString& path, BodyFormat format) {
    WriteExchangeFile(path, format, Matrix, Knotennamen);
}

QString ExportMessage(const QString& fieldText, BodyFormat format) {
    return QStringLiteral("Die Matrix wurde in die Datei ") + fieldText +
           QStringLiteral(".txt als ") + FormatInfo(format).exportWord.toString() +
           QStringLiteral(" geschrieben!");
}

ImportedFile DateiLesen(const QString& path, GraphStorage storage) {
    LineReader file(fileSystemPath(path));
    ImportedFile result;
    // The matrix body exactly when line 1 says so; any other line 1 means the list body.
    result.format = IstMatrixDatei(file) ? BodyFormat::FullMatrix : BodyFormat::SparseList;
    result.n = LaengeLesen(file);
    // Tested before the matrix is made, because its size grows with the square of n.
    if (result.n < kMinNodes || result.n > kMaxNodes) {
        result.lengthCompatible = false;
        return result;
    }
    // A matrix body leaves storage at Dense even when Sparse was asked for, so callers go by
    // result.storage, not by their own argument.
    if (storage == GraphStorage::Sparse && result.format == BodyFormat::SparseList) {
        result.storage = GraphStorage::Sparse;
        result.edges = ReadListBodyEdges(file, result.n);
    } else {
        result.weights = WeightMatrix::zeroed(result.n);
        FormatInfo(result.format).readBody(file, result.weights);
    }
    // The defaults come first because ReadNames works on a list that already has n entries.
    result.names = DefaultNames(result.n);
    ReadNames(file, result.names);
    return result;
}

QString ImportMessage(BodyFormat format, int n) {
    return FormatInfo(format).importSubject.toString() + QStringLiteral(" der Größe ") +
           QString::number(n) + QStringLiteral(" wurde als Matrix importiert!");
}

QString IncompatibleLengthMessage() {
    return QStringLiteral(
        "Die in der Datei angegebene \"Länge\" ist nicht mit diesem Programm "
        "kompatibel!");
}
