#include "exchange/ForeignText.h"

#include "document/CodePage1252.h"
#include "document/Errors.h"
#include "document/IntegerText.h"

std::string Utf8FromName(const std::string& name) {
    return FromCodePage(name).toUtf8().toStdString();
}

std::string NameFromUtf8(std::string_view text) {
    return ToCodePage(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

QString InLine(int line) {
    return QStringLiteral("in Zeile %1").arg(line);
}

int32_t WeightFromText(std::string_view text, const QString& where) {
    if (const std::optional<int32_t> value = TryStrToInt(text)) return *value;
    QString shown =
        QString::fromUtf8(text.data(), qsizetype(std::min(text.size(), kShownTextLength)));
    if (text.size() > kShownTextLength) shown += u'…';
    throw EConvertError(
        QStringLiteral("'%1' %2 ist kein gültiger Integerwert").arg(shown, where).toStdString());
}

std::string CsvField(std::string_view text, char separator) {
    const bool quote =
        !text.empty() &&
        (text.front() == ' ' || text.back() == ' ' ||
         text.find_first_of(std::string{separator, '"', '\n', '\r'}) != std::string_view::npos);
    if (!quote) return std::string(text);
    std::string field = "\"";
    for (const char ch : text) {
        if (ch == '"') field.push_back('"');
        field.push_back(ch);
    }
    field.push_back('"');
    return field;
}
