#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>
#include <string>
#include <vector>

#include "document/WeightMatrix.h"
#include "exchange/ForeignText.h"
#include "exchange/SparseGraph.h"

class ByteSource;
class SafeFileWriter;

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
    // Which of weights and edges holds the graph: edges only when the reading was
    // asked for them and the format lists edges.
    GraphStorage storage = GraphStorage::Dense;
    WeightMatrix weights;
    SparseGraph edges;
    std::vector<std::string> names;
    ImportNotes notes;

    // The graph of a file whose node count the program cannot hold.
    static ForeignGraph incompatible() {
        ForeignGraph graph;
        graph.lengthCompatible = false;
        return graph;
    }
};

// A row of the table of formats: everything that tells one from another.
struct ForeignFormatInfo {
    ForeignFormat format;
    // How messages and the file dialog name it, e.g. "GraphML".
    QStringView name;
    // The extensions of its files, without the dot; a file written gets the first.
    QStringList extensions;
    // nullptr for a format that is only read.
    void (*write)(SafeFileWriter& file, const WeightRows& weights,
                  const std::vector<std::string>& names);
    // nullptr for a format that is only written. The storage is what the caller
    // asks for: the matrix or a sparse graph.
    ForeignGraph (*read)(ByteSource& file, GraphStorage storage);

    bool canRead() const { return read != nullptr; }
    bool canWrite() const { return write != nullptr; }
    // Whether a file of the extension (without the dot, in any case) is of it.
    bool takes(QStringView extension) const;
    // The file dialog's filter, e.g. "DOT (*.dot *.gv)".
    QString filter() const;
};

const ForeignFormatInfo& ForeignInfo(ForeignFormat format);
// Every format, in the order the file dialogs offer them.
const std::vector<ForeignFormat>& ForeignFormats();

// The program's own exchange file, with the matrix or the list body
// (ExchangeCommands.h). It is no row of the table: it is 8-bit CR LF text in the
// code page, read and written by the main window's own buttons at its place in
// Data/, its body chosen by its header rather than by a name, and it has messages
// of its own. The queries below that concern it include it.
const QStringList& ExchangeFileExtensions();
// Whether path names an exchange file, by its extension.
bool IsExchangeFile(const QString& path);

// The import dialog's first filter, every file the program reads: the exchange
// files and each format with a reader, "Alle lesbaren Dateien (*.txt *.csv ...)".
QString ReadableFilesFilter();
// The import dialog's filters: that one, then each format with a reader.
QStringList ImportFilters();
// The export dialog's filters: each format with a writer.
QStringList ExportFilters();
// Every extension a file given to kantrel --convert may have, for its message:
// ".txt, .csv, .graphml oder .dot" (the first of each format).
QString KnownExtensionsText();

// Writes the document to path; the file is replaced only once it is completely
// written and on disk. Throws EInOutError.
void WriteForeignFile(const QString& path, ForeignFormat format, const WeightRows& weights,
                      const std::vector<std::string>& names);

// Reads path, all or nothing: throws EInOutError, EConvertError or EFormatError
// with the line at fault, EOutOfMemory for a matrix that cannot be had.
ForeignGraph ReadForeignFile(const QString& path, ForeignFormat format,
                             GraphStorage storage = GraphStorage::Dense);

// A .csv file is an edge list when its first line names the columns Source and
// Target (IsCsvEdgeList), else a matrix. Throws EInOutError.
ForeignFormat CsvFormatOf(const QString& path);

// The format path's extension names; nothing for a path without an extension or
// with one no format has. preferred, when it takes the extension, is chosen;
// else for reading a .csv file goes by its content (CsvFormatOf), for writing a
// shared extension is the first format's that has it.
std::optional<ForeignFormat> FormatOfExtension(const QString& path,
                                               std::optional<ForeignFormat> preferred,
                                               bool forReading);

// The format for a file chosen in a dialog (or dropped, with no filter): the
// filter's when the path has no extension, else FormatOfExtension with the
// filter's format preferred.
std::optional<ForeignFormat> ChosenFormat(const QString& path, const QString& filter,
                                          bool forReading);

// The path with the format's extension added when it has none.
QString WithExtension(const QString& path, ForeignFormat format);

// "Die Matrix wurde in die Datei <file> als GraphML geschrieben!"
QString ForeignExportMessage(const QString& fileName, ForeignFormat format);
// "Ein Graph der Größe <n> wurde aus GraphML importiert!", then a line for each
// of the notes.
QString ForeignImportMessage(ForeignFormat format, int n, const ImportNotes& notes = {});
