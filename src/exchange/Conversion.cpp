#include "exchange/Conversion.h"

#include <QFile>
#include <QFileInfo>
#include <optional>

#include "document/Errors.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"
#include "textfiles/FileErrors.h"

namespace {

struct Document {
    WeightMatrix weights;
    std::vector<std::string> names;
};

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
    const QString inExtension = QFileInfo(in).suffix().toLower();
    const QString outExtension = QFileInfo(out).suffix().toLower();
    try {
        Document document;
        ImportNotes notes;
        if (inExtension == u"txt") {
            ImportedFile file = NamingMissingFolder(native(in), [&] { return DateiLesen(in); });
            if (!file.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            document = {std::move(file.weights), std::move(file.names)};
        } else {
            std::optional<ForeignFormat> format;
            if (inExtension == u"csv")
                format = CsvFormatOf(in);
            else if (inExtension == u"graphml")
                format = ForeignFormat::GraphMl;
            else if (inExtension == u"dot" || inExtension == u"gv")
                return failure(1, QStringLiteral("DOT-Dateien werden nur geschrieben"));
            if (!format) return failure(2, unknownExtension(in));
            ForeignGraph graph = ReadForeignFile(in, *format);
            if (!graph.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            document = {std::move(graph.weights), std::move(graph.names)};
            notes = std::move(graph.notes);
        }
        // What the reading assumed or changed, on stderr; a sentence per note.
        const QString told = ImportNoteTexts(notes).join(u' ');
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
