#pragma once

#include <QString>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

#include "document/WeightMatrix.h"
#include "exchange/ForeignText.h"

class ByteSource;
class LineWriter;

// The formats in which the graph goes to and comes from other tools. They are
// UTF-8 text; node names are converted from and to the program's 8-bit text, "?"
// standing for what it cannot hold. Everything that tells one from another is its
// row in ForeignFormats.cpp.
enum class ForeignFormat { CsvMatrix, CsvEdges, GraphMl, Dot };

// A graph read from another tool's file, into a document of its own.
struct ForeignGraph {
    // False when the file holds no node or more than 9999; weights and names are
    // then empty.
    bool lengthCompatible = true;
    WeightMatrix weights;
    std::vector<std::string> names;
    ImportNotes notes;
};

struct ForeignFormatInfo {
    ForeignFormat format;
    // How messages name it, e.g. "GraphML".
    QStringView name;
    // The file dialog's filter, e.g. "GraphML (*.graphml)".
    QStringView filter;
    // The extension a file of it gets, without the dot.
    QStringView extension;
    void (*write)(LineWriter& file, const WeightMatrix& weights,
                  const std::vector<std::string>& names);
    // nullptr for a format that is only written.
    ForeignGraph (*read)(ByteSource& file);
};

const ForeignFormatInfo& ForeignInfo(ForeignFormat format);
// Every format, in the order the file dialogs offer them.
const std::vector<ForeignFormat>& ForeignFormats();

// The import dialog's first filter, every file the program reads: the exchange
// files and each format with a reader, "Alle lesbaren Dateien (*.txt *.csv ...)".
QString ReadableFilesFilter();

// Writes the document to path; the file is replaced only once it is completely
// written and on disk. Throws EInOutError.
void WriteForeignFile(const QString& path, ForeignFormat format, const WeightMatrix& weights,
                      const std::vector<std::string>& names);

// Reads path, all or nothing: throws EInOutError, EConvertError or EFormatError
// with the line at fault, EOutOfMemory for a matrix that cannot be had.
ForeignGraph ReadForeignFile(const QString& path, ForeignFormat format);

// A .csv file is an edge list when its first line names the columns Source and
// Target (IsCsvEdgeList), else a matrix. Throws EInOutError.
ForeignFormat CsvFormatOf(const QString& path);

// The format for a file chosen in a dialog: the filter's unless the extension
// names another format; for reading, a .csv file chosen under a filter that is
// no CSV one goes by its content. Nothing for an extension no format has.
std::optional<ForeignFormat> ChosenFormat(const QString& path, const QString& filter,
                                          bool forReading);

// The path with the format's extension added when it has none.
QString WithExtension(const QString& path, ForeignFormat format);

// "Die Matrix wurde in die Datei <file> als GraphML geschrieben!"
QString ForeignExportMessage(const QString& fileName, ForeignFormat format);
// "Ein Graph der Größe <n> wurde aus GraphML importiert!", then a line for each
// of the notes.
QString ForeignImportMessage(ForeignFormat format, int n, const ImportNotes& notes = {});
