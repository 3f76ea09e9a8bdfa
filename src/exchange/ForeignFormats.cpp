#include "exchange/ForeignFormats.h"

#include <QFile>
#include <QFileInfo>
#include <cstdlib>

#include "exchange/ByteSource.h"
#include "exchange/CsvFormats.h"
#include "exchange/DotFormat.h"
#include "exchange/FormatError.h"
#include "exchange/GraphMl.h"
#include "textfiles/FileErrors.h"
#include "textfiles/LineWriter.h"

namespace {

const ForeignFormatInfo kFormats[] = {
    {ForeignFormat::CsvMatrix, u"CSV-Matrix", u"CSV-Matrix (*.csv)", u"csv", WriteCsvMatrix,
     ReadCsvMatrix},
    {ForeignFormat::CsvEdges, u"CSV-Kantenliste", u"CSV-Kantenliste (*.csv)", u"csv", WriteCsvEdges,
     ReadCsvEdges},
    {ForeignFormat::GraphMl, u"GraphML", u"GraphML (*.graphml)", u"graphml", WriteGraphMl,
     ReadGraphMl},
    {ForeignFormat::Dot, u"DOT", u"DOT (*.dot *.gv)", u"dot", WriteDot, nullptr},
};

std::string fileSystemPath(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

// Whether the format's filter names the extension.
bool takes(const ForeignFormatInfo& info, const QString& extension) {
    const QString pattern = QStringLiteral("*.") + extension;
    return info.filter.contains(pattern + u' ') || info.filter.contains(pattern + u')');
}

}  // namespace

const ForeignFormatInfo& ForeignInfo(ForeignFormat format) {
    for (const ForeignFormatInfo& info : kFormats)
        if (info.format == format) return info;
    std::abort();
}

const std::vector<ForeignFormat>& ForeignFormats() {
    static const std::vector<ForeignFormat> all = [] {
        std::vector<ForeignFormat> formats;
        for (const ForeignFormatInfo& info : kFormats) formats.push_back(info.format);
        return formats;
    }();
    return all;
}

QString ReadableFilesFilter() {
    QStringList patterns{QStringLiteral("*.txt")};
    for (const ForeignFormatInfo& info : kFormats) {
        if (!info.read) continue;
        const qsizetype open = info.filter.indexOf(u'(');
        const QStringView inside = info.filter.mid(open + 1).chopped(1);
        for (const QStringView pattern : inside.split(u' '))
            if (!patterns.contains(pattern)) patterns << pattern.toString();
    }
    return QStringLiteral("Alle lesbaren Dateien (%1)").arg(patterns.join(u' '));
}

void WriteForeignFile(const QString& path, ForeignFormat format, const WeightMatrix& weights,
                      const std::vector<std::string>& names) {
    const std::string native = fileSystemPath(path);
    NamingMissingFolder(native, [&] {
        LineWriter file(native);
        ForeignInfo(format).write(file, weights, names);
        file.commit();
    });
}

ForeignGraph ReadForeignFile(const QString& path, ForeignFormat format) {
    const ForeignFormatInfo& info = ForeignInfo(format);
    if (!info.read)
        throw EFormatError(
            QStringLiteral("%1-Dateien werden nur geschrieben").arg(info.name).toStdString());
    const std::string native = fileSystemPath(path);
    return NamingMissingFolder(native, [&] {
        ByteSource file(native);
        return info.read(file);
    });
}

ForeignFormat CsvFormatOf(const QString& path) {
    const std::string native = fileSystemPath(path);
    return NamingMissingFolder(native, [&] {
        ByteSource file(native);
        return IsCsvEdgeList(file) ? ForeignFormat::CsvEdges : ForeignFormat::CsvMatrix;
    });
}

std::optional<ForeignFormat> ChosenFormat(const QString& path, const QString& filter,
                                          bool forReading) {
    const QString extension = QFileInfo(path).suffix().toLower();
    std::optional<ForeignFormat> byFilter;
    for (const ForeignFormatInfo& info : kFormats)
        if (filter == info.filter) byFilter = info.format;
    if (extension.isEmpty()) return byFilter;
    if (byFilter && takes(ForeignInfo(*byFilter), extension)) return byFilter;
    if (extension == u"csv") return forReading ? CsvFormatOf(path) : ForeignFormat::CsvMatrix;
    for (const ForeignFormatInfo& info : kFormats)
        if (takes(info, extension)) return info.format;
    return std::nullopt;
}

QString WithExtension(const QString& path, ForeignFormat format) {
    if (!QFileInfo(path).suffix().isEmpty()) return path;
    return path + u'.' + ForeignInfo(format).extension.toString();
}

QString ForeignExportMessage(const QString& fileName, ForeignFormat format) {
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
