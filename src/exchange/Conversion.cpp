#include "exchange/Conversion.h"

#include <QFileInfo>
#include <optional>

#include "document/Errors.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"

namespace {

ConversionResult failure(int status, const QString& text) {
    return {status, text};
}

QString unknownExtension(const QString& path) {
    return QStringLiteral(
               "Unbekanntes Dateiformat „%1“: erwartet wird .txt, .csv, .graphml "
               "oder .dot")
        .arg(path);
}

}  // namespace

ConversionResult ConvertFiles(const QStringList& arguments) {
    QStringList paths;
    bool list = false;
    bool edges = false;
    for (const QString& argument : arguments) {
        if (argument == u"--list")
            list = true;
        else if (argument == u"--edges")
            edges = true;
        else
            paths << argument;
    }
    if (paths.size() != 2)
        return failure(2, QStringLiteral("Aufruf: kantrel --convert EINGABE AUSGABE [--list] "
                                         "[--edges]"));
    const QString& in = paths[0];
    const QString& out = paths[1];
    const QString outExtension = QFileInfo(out).suffix().toLower();
    try {
        ReadGraph document;
        if (ConversionResult read = ReadGraphFile(in, edges, document); read.status != 0)
            return read;
        if (outExtension == u"txt") {
            WriteExchangeFile(out, list ? BodyFormat::SparseList : BodyFormat::FullMatrix,
                              document.weights, document.names);
            return {};
        }
        std::optional<ForeignFormat> format;
        if (outExtension == u"csv")
            format = edges ? ForeignFormat::CsvEdges : ForeignFormat::CsvMatrix;
        else if (outExtension == u"graphml")
            format = ForeignFormat::GraphMl;
        else if (outExtension == u"dot" || outExtension == u"gv")
            format = ForeignFormat::Dot;
        if (!format) return failure(2, unknownExtension(out));
        WriteForeignFile(out, *format, document.weights, document.names);
        return {};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}

ConversionResult ReadGraphFile(const QString& path, bool edges, ReadGraph& graph) {
    const QString extension = QFileInfo(path).suffix().toLower();
    try {
        if (extension == u"txt") {
            ImportedFile file = DateiLesen(path);
            if (!file.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            graph = {std::move(file.weights), std::move(file.names)};
            return {};
        }
        std::optional<ForeignFormat> format;
        if (extension == u"csv")
            format = edges ? ForeignFormat::CsvEdges : CsvFormatOf(path);
        else if (extension == u"graphml")
            format = ForeignFormat::GraphMl;
        else if (extension == u"dot" || extension == u"gv")
            return failure(1, QStringLiteral("DOT-Dateien werden nur geschrieben"));
        if (!format) return failure(2, unknownExtension(path));
        ForeignGraph read = ReadForeignFile(path, *format);
        if (!read.lengthCompatible) return failure(1, IncompatibleLengthMessage());
        graph = {std::move(read.weights), std::move(read.names)};
        return {};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}
