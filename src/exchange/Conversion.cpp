/*
 * Converts one graph file into another by way of a ReadGraph in memory. ConvertFiles looks up the
 * output format, has ReadGraphFile fill the graph, then hands its weights and names to the
 * exchange file's writer or a foreign one. Both functions turn KantrelError and a failed
 * allocation into status 1 with a message, and an unknown extension gives status 2.
 */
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
        const bool toExchangeFile = IsExchangeFile(out);
        std::optional<ForeignFormat> format;
        if (!toExchangeFile)
            format = FormatOfExtension(
                out, options.edgeList ? std::optional(ForeignFormat::CsvEdges) : std::nullopt,
                false);
        // Every writer takes a sparse graph as well as the matrix, so whatever
        // reads into one does, and no grid of every cell is made for it.
        ReadGraph document;
        if (ConversionResult read = ReadGraphFile(in, document, GraphStorage::Sparse);
            read.status != 0)
            return read;
        // Sparse storage was asked for, but an exchange file with the matrix body still comes back
        // dense, so document.storage decides, not the request.
        const WeightRows weights = document.storage == GraphStorage::Sparse
                                       ? WeightRows(document.edges)
                                       : WeightRows(document.weights);
        // What the reading assumed or changed, on stderr; a sentence per note.
        const QString told = ImportNoteTexts(document.notes).join(u' ');
        // Only listBody matters in this branch; edgeList had its say in the choice of format
        // above.
        if (toExchangeFile) {
            NamingMissingFolder(native(out), [&] {
                WriteExchangeFile(
                    out, options.listBody ? BodyFormat::SparseList : BodyFormat::FullMatrix,
                    weights, document.names);
            });
            return {0, told};
        }
        // Reported only after the reading, so when IN cannot be read either, the message about IN
        // wins.
        if (!format) return failure(2, unknownExtension(out));
        WriteForeignFile(out, *format, weights, document.names);
        return {0, told};
    } catch (const KantrelError& error) {
        // Errors while reading have already become a status in ReadGraphFile; those caught here
        // come from choosing the format or from writing.
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}

ConversionResult ReadGraphFile(const QString& path, ReadGraph& graph, GraphStorage storage) {
    try {
        if (IsExchangeFile(path)) {
            ImportedFile file =
                NamingMissingFolder(native(path), [&] { return DateiLesen(path, storage); });
            if (!file.lengthCompatible) return failure(1, IncompatibleLengthMessage());
            // graph is assigned only once the length check has passed, so a refused file leaves
            // the caller's graph as it was. The empty last member clears notes left by an earlier
            // read.
            graph = {file.storage,
                     std::move(file.weights),
                     std::move(file.edges),
                     std::move(file.names),
                     {}};
            return {};
        }
        const std::optional<ForeignFormat> format = FormatOfExtension(path, std::nullopt, true);
        if (!format) return failure(2, unknownExtension(path));
        // A format that is only written fails here with its message.
        ForeignGraph read = ReadForeignFile(path, *format, storage);
        if (!read.lengthCompatible) return failure(1, IncompatibleLengthMessage());
        graph = {read.storage, std::move(read.weights), std::move(read.edges),
                 std::move(read.names), std::move(read.notes)};
        return {};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}
