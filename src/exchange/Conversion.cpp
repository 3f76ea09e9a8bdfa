#include "exchange/Conversion.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "document/Errors.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "textfiles/FileErrors.h"

namespace {

std::string native(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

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

ConversionResult ConvertFiles(const QString& in, const QString& out, ConversionOptions options) {
    const QString outExtension = QFileInfo(out).suffix().toLower();
    try {
        ReadGraph document;
        if (ConversionResult read = ReadGraphFile(in, document); read.status != 0) return read;
        // What the reading assumed or changed, on stderr; a sentence per note.
        const QString told = ImportNoteTexts(document.notes).join(u' ');
        if (outExtension == u"txt") {
            NamingMissingFolder(native(out), [&] {
                WriteExchangeFile(
                    out, options.listBody ? BodyFormat::SparseList : BodyFormat::FullMatrix,
                    document.weights, document.names);
            });
            return {0, told};
        }
        std::optional<ForeignFormat> format;
        if (outExtension == u"csv")
            format = options.edgeList ? ForeignFormat::CsvEdges : ForeignFormat::CsvMatrix;
        else if (outExtension == u"graphml")
            format = ForeignFormat::GraphMl;
        else if (outExtension == u"dot" || outExtension == u"gv")
            format = ForeignFormat::Dot;
        if (!format) return failure(2, unknownExtension(out));
        WriteForeignFile(out, *format, document.weights, document.names);
        return {0, told};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}

ConversionResult ReadGraphFile(const QString& path, ReadGraph& graph) {
    const QString extension = QFileInfo(path).suffix().toLower();
    try {
        if (extension == u"txt") {
            ImportedFile file = NamingMissingFolder(native(path), [&] { return DateiLesen(path); });
            if (!file.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            graph = {std::move(file.weights), std::move(file.names), {}};
            return {};
        }
        std::optional<ForeignFormat> format;
        if (extension == u"csv")
            format = CsvFormatOf(path);
        else if (extension == u"graphml")
            format = ForeignFormat::GraphMl;
        else if (extension == u"dot" || extension == u"gv")
            return failure(1, QStringLiteral("DOT-Dateien werden nur geschrieben"));
        if (!format) return failure(2, unknownExtension(path));
        ForeignGraph read = ReadForeignFile(path, *format);
        if (!read.lengthCompatible) return failure(1, IncompatibleLengthMessage());
        graph = {std::move(read.weights), std::move(read.names), std::move(read.notes)};
        return {};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}
