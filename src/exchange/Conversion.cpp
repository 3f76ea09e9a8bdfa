#include "exchange/Conversion.h"

#include <QFileInfo>
#include <optional>

#include "document/Errors.h"
#include "exchange/ExchangeCommands.h"
#include "exchange/ForeignFormats.h"

namespace {

struct Document {
    WeightMatrix weights;
    std::vector<std::string> names;
};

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
        if (inExtension == u"txt") {
            ImportedFile file = DateiLesen(in);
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
        }
        if (outExtension == u"txt") {
            WriteExchangeFile(out,
                              options.listBody ? BodyFormat::SparseList : BodyFormat::FullMatrix,
                              document.weights, document.names);
            return {};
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
        return {};
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}
