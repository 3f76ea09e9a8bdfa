#include "exchange/Conversion.h"

#include <QFile>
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
    return QStringLiteral("Unbekanntes Dateiformat „%1“: erwartet wird %2")
        .arg(path, KnownExtensionsText());
}

}  // namespace

ConversionResult ConvertFiles(const QString& in, const QString& out, ConversionOptions options) {
    try {
        Document document;
        ImportNotes notes;
        if (IsExchangeFile(in)) {
            ImportedFile file = NamingMissingFolder(native(in), [&] { return DateiLesen(in); });
            if (!file.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            document = {std::move(file.weights), std::move(file.names)};
        } else {
            const std::optional<ForeignFormat> format = FormatOfExtension(in, std::nullopt, true);
            if (!format) return failure(2, unknownExtension(in));
            ForeignGraph graph = ReadForeignFile(in, *format);
            if (!graph.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            document = {std::move(graph.weights), std::move(graph.names)};
            notes = std::move(graph.notes);
        }
        // What the reading assumed or changed, on stderr; a sentence per note.
        const QString told = ImportNoteTexts(notes).join(u' ');
        if (IsExchangeFile(out)) {
            NamingMissingFolder(native(out), [&] {
                WriteExchangeFile(
                    out, options.listBody ? BodyFormat::SparseList : BodyFormat::FullMatrix,
                    document.weights, document.names);
            });
            return {0, told};
        }
        const std::optional<ForeignFormat> format = FormatOfExtension(
            out, options.edgeList ? std::optional(ForeignFormat::CsvEdges) : std::nullopt, false);
        if (!format) return failure(2, unknownExtension(out));
        WriteForeignFile(out, *format, document.weights, document.names);
        return {0, told};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}
