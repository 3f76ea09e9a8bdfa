/*
 * Ties file names, dialog filters and format values to the readers and writers of other tools'
 * formats, and runs those on a path. Format lookups go through one static table, so a row decides
 * a format's extensions, its filter text and whether it can be imported or exported. A dialog's
 * choice passes through ChosenFormat and FormatOfExtension to a ForeignFormat, which
 * WriteForeignFile and ReadForeignFile turn into a call through the row's function pointer.
 */
#include "exchange/ForeignFormats.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cstdlib>

#include "exchange/ByteSource.h"
#include "exchange/CsvFormats.h"
#include "exchange/DotFormat.h"
#include "exchange/FormatError.h"
#include "exchange/GraphMl.h"
#include "textfiles/FileErrors.h"
#include "textfiles/SafeFileWriter.h"

namespace {

ForeignGraph readCsvMatrix(ByteSource& file, GraphStorage storage) {
    return ReadCsvMatrix(file, storage);
}

const std::vector<ForeignFormatInfo>& table() {
    // The row order has effects: the dialogs' filters follow it, and where rows share an extension
    // the first wins, so writing to a .csv path without a preferred format gives CsvMatrix. The
    // names are views and need text that outlives the table, which literals do.
    static const std::vector<ForeignFormatInfo> formats{
        {ForeignFormat::CsvMatrix,
         u"CSV-Matrix",
         {QStringLiteral("csv")},
         WriteCsvMatrix,
         readCsvMatrix},
        {ForeignFormat::CsvEdges,
         u"CSV-Kantenliste",
         {QStringLiteral("csv")},
         WriteCsvEdges,
         ReadCsvEdges},
        {ForeignFormat::GraphMl,
         u"GraphML",
         {QStringLiteral("graphml")},
         WriteGraphMl,
         ReadGraphMl},
        {ForeignFormat::Dot,
         u"DOT",
         {QStringLiteral("dot"), QStringLiteral("gv")},
         WriteDot,
         nullptr},
    };
    return formats;
}

std::string fileSystemPath(const QString& path) {
    // encodeName gives the bytes the file system expects, which need not be the code page text
    // that node names use.
    return QFile::encodeName(path).toStdString();
}

QStringList patternsOf(const QStringList& extensions) {
    QStringList patterns;
    for (const QString& extension : extensions) patterns << QStringLiteral("*.") + extension;
    return patterns;
}

}  // namespace

bool ForeignFormatInfo::takes(QStringView extension) const {
    return std::any_of(extensions.begin(), extensions.end(), [&](const QString& own) {
        return extension.compare(own, Qt::CaseInsensitive) == 0;
    });
}

QString ForeignFormatInfo::filter() const {
    // ChosenFormat finds the user's choice by comparing this exact text, so no two rows may yield
    // the same one. The two CSV rows share "(*.csv)" and differ only in their name.
    return QStringLiteral("%1 (%2)").arg(name, patternsOf(extensions).join(u' '));
}

const ForeignFormatInfo& ForeignInfo(ForeignFormat format) {
    for (const ForeignFormatInfo& info : table())
        if (info.format == format) return info;
    // Reached only for a value without a row in the table, so a new ForeignFormat needs its row
    // before it is used. The reference returned above stays valid because the table is static.
    std::abort();
}

const std::vector<ForeignFormat>& ForeignFormats() {
    static const std::vector<ForeignFormat> all = [] {
        std::vector<ForeignFormat> formats;
        for (const ForeignFormatInfo& info : table()) formats.push_back(info.format);
        return formats;
    }();
    return all;
}

const QStringList& ExchangeFileExtensions() {
    static const QStringList extensions{QStringLiteral("txt")};
    return extensions;
}

bool IsExchangeFile(const QString& path) {
    // The suffix is what follows the last dot: "a.csv.txt" counts as an exchange file, "a.txt.csv"
    // does not.
    const QString extension = QFileInfo(path).suffix();
    return std::any_of(
        ExchangeFileExtensions().begin(), ExchangeFileExtensions().end(),
        [&](const QString& own) { return extension.compare(own, Qt::CaseInsensitive) == 0; });
}

QString ReadableFilesFilter() {
    QStringList extensions = ExchangeFileExtensions();
    for (const ForeignFormatInfo& info : table())
        if (info.canRead()) extensions << info.extensions;
    // Both CSV rows add "csv", and without this "*.csv" would stand twice. With the present table
    // the patterns are "*.txt *.csv *.graphml"; DOT has no reader and is left out.
    extensions.removeDuplicates();
    return QStringLiteral("Alle lesbaren Dateien (%1)").arg(patternsOf(extensions).join(u' '));
}

QStringList ImportFilters() {
    // This filter is no row's own, so ChosenFormat gets no preferred format from it and goes by
    // the file's extension.
    QStringList filters{ReadableFilesFilter()};
    for (const ForeignFormatInfo& info : table())
        if (info.canRead()) filters << info.filter();
    return filters;
}

QStringList ExportFilters() {
    QStringList filters;
    for (const ForeignFormatInfo& info : table())
        if (info.canWrite()) filters << info.filter();
    return filters;
}

QString KnownExtensionsText() {
    QStringList extensions = ExchangeFileExtensions();
    // first() requires that a row has at least one extension; WithExtension relies on the same.
    for (const ForeignFormatInfo& info : table()) extensions << info.extensions.first();
    extensions.removeDuplicates();
    for (QString& extension : extensions) extension.prepend(u'.');
    // The list holds at least "txt", so there is an element to take. It is cut off because it
    // follows "oder" instead of a comma.
    const QString last = extensions.takeLast();
    return extensions.isEmpty() ? last
                                : QStringLiteral("%1 oder %2").arg(extensions.join(u", "), last);
}

void WriteForeignFile(const QString& path, ForeignFormat format, const WeightRows& weights,
                      const std::vector<std::string>& names) {
    const std::string native = fileSystemPath(path);
    NamingMissingFolder(native, [&] {
        SafeFileWriter file(native);
        // The write pointer is called without a check, so the format must have a writer, as all
        // rows of the table do.
        ForeignInfo(format).write(file, weights, names);
        // Comes last so that an exception from the writer skips it and the target is not replaced
        // by a partial file.
        file.commit();
    });
}

ForeignGraph ReadForeignFile(const QString& path, ForeignFormat format, GraphStorage storage) {
    const ForeignFormatInfo& info = ForeignInfo(format);
    // Checked before the file is opened: a DOT path gets this message even when no such file
    // exists.
    if (!info.canRead())
        ThrowFormatError(QStringLiteral("%1-Dateien werden nur geschrieben").arg(info.name));
    const std::string native = fileSystemPath(path);
    return NamingMissingFolder(native, [&] {
        ByteSource file(native);
        return info.read(file, storage);
    });
}

ForeignFormat CsvFormatOf(const QString& path) {
    const std::string native = fileSystemPath(path);
    return NamingMissingFolder(native, [&] {
        // This source lives only for the look at the content; ReadForeignFile opens the file anew
        // and starts at its beginning.
        ByteSource file(native);
        return IsCsvEdgeList(file) ? ForeignFormat::CsvEdges : ForeignFormat::CsvMatrix;
    });
}

std::optional<ForeignFormat> FormatOfExtension(const QString& path,
                                               std::optional<ForeignFormat> preferred,
                                               bool forReading) {
    const QString extension = QFileInfo(path).suffix();
    if (extension.isEmpty()) return std::nullopt;
    // The preferred format wins without a look into the file. When it does not take the extension
    // it is ignored: "a.graphml" under the DOT filter gives GraphMl.
    if (preferred && ForeignInfo(*preferred).takes(extension)) return preferred;
    // Asking the CsvEdges row covers both CSV formats. This must precede the loop, which would
    // return CsvMatrix for any .csv file. It opens the file and so can throw.
    if (forReading && ForeignInfo(ForeignFormat::CsvEdges).takes(extension))
        return CsvFormatOf(path);
    // The result may lack a reader even for reading, such as Dot for "gv"; ReadForeignFile then
    // rejects it.
    for (const ForeignFormatInfo& info : table())
        if (info.takes(extension)) return info.format;
    return std::nullopt;
}

std::optional<ForeignFormat> ChosenFormat(const QString& path, const QString& filter,
                                          bool forReading) {
    // Stays empty for an empty filter and for the one of all readable files.
    std::optional<ForeignFormat> byFilter;
    for (const ForeignFormatInfo& info : table())
        if (filter == info.filter()) byFilter = info.format;
    if (QFileInfo(path).suffix().isEmpty()) return byFilter;
    return FormatOfExtension(path, byFilter, forReading);
}

QString WithExtension(const QString& path, ForeignFormat format) {
    // Any extension counts, not just the format's own: "graph.v2" is kept as it is.
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    return path + u'.' + ForeignInfo(format).extensions.first();
}

QString ForeignExportMessage(const QString& fileName, ForeignFormat format) {
    // Both arguments go in with one call, so a "%2" within the file name is not taken for a
    // placeholder.
    return QStringLiteral("Die Matrix wurde in die Datei %1 als %2 geschrieben!")
        .arg(fileName, ForeignInfo(format).name.toString());
}

QString ForeignImportMessage(ForeignFormat format, int n, const ImportNotes& notes) {
    QStringList lines{QStringLiteral("Ein Graph der Größe %1 wurde aus %2 importiert!")
                          .arg(n)
                          .arg(ForeignInfo(format).name.toString())};
    lines << ImportNoteTexts(notes);
    return lines.join(u'\n');
}
