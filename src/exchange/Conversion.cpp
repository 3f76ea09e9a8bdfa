#include "exchange/Conversion.h"

#include <QFile>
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
    return QStringLiteral("Unbekanntes Dateiformat „%1“: erwartet wird %2")
        .arg(path, KnownExtensionsText());
}

}  // namespace

ConversionResult ConvertFiles(const QString& in, const QString& out, ConversionOptions options) {
    try {
        ReadGraph document;
        if (ConversionResult read = ReadGraphFile(in, document); read.status != 0) return read;
        // What the reading assumed or changed, on stderr; a sentence per note.
        const QString told = ImportNoteTexts(document.notes).join(u' ');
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

ConversionResult ReadGraphFile(const QString& path, ReadGraph& graph) {
    try {
        if (IsExchangeFile(path)) {
            ImportedFile file = NamingMissingFolder(native(path), [&] { return DateiLesen(path); });
            if (!file.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            graph = {std::move(file.weights), std::move(file.names), {}};
            return {};
        }
        const std::optional<ForeignFormat> format = FormatOfExtension(path, std::nullopt, true);
        if (!format) return failure(2, unknownExtension(path));
        // A format that is only written fails here with its message.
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
