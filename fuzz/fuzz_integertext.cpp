// Integer text, as bytes and as UTF-16 text: both parsers agree with each other and
// with a plain reading of the rules, and whatever they accept comes back unchanged
// through the decimal text the program writes.
#include <QString>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string_view>

#include "document/Errors.h"
#include "document/IntegerText.h"

namespace {

void require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "property violated: %s\n", what);
    std::abort();
}

bool isHexDigit(char ch) {
    return (ch >= '0' && ch <= '9') || (ch >= 'a' && ch <= 'f') || (ch >= 'A' && ch <= 'F');
}

// The rules read as plainly as possible, to compare the fast parser against.
std::optional<int32_t> plainReading(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    std::size_t prefix = 0;
    if (!text.empty() && (text[0] == '$' || text[0] == 'x' || text[0] == 'X'))
        prefix = 1;
    else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        prefix = 2;
    if (prefix) {
        const std::string_view digits = text.substr(prefix);
        if (digits.empty() || digits.size() > 8) return std::nullopt;
        for (const char ch : digits)
            if (!isHexDigit(ch)) return std::nullopt;
        return static_cast<int32_t>(std::strtoul(std::string(digits).c_str(), nullptr, 16));
    }
    bool negative = false;
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        negative = text[0] == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    for (const char ch : text)
        if (ch < '0' || ch > '9') return std::nullopt;
    const std::string decimal = (negative ? "-" : "") + std::string(text);
    int32_t value = 0;
    const auto [end, error] =
        std::from_chars(decimal.data(), decimal.data() + decimal.size(), value);
    if (error != std::errc() || end != decimal.data() + decimal.size()) return std::nullopt;
    return value;
}

void checkBytes(std::string_view text) {
    const std::optional<int32_t> value = TryStrToInt(text);
    require(value == plainReading(text), "byte parser differs from the rules");
    try {
        const int32_t thrown = StrToInt(text);
        require(value && *value == thrown, "StrToInt accepts what TryStrToInt refuses");
    } catch (const EConvertError& e) {
        require(!value, "StrToInt refuses what TryStrToInt accepts");
        require(std::string_view(e.what()).starts_with("'"), "conversion error without the text");
    }
    if (!value) return;
    const std::string written = IntToStr(*value);
    require(TryStrToInt(written) == value, "written text does not read back");
    const bool canonical = written == text;
    require(IsCanonicalIntText(QString::fromLatin1(text.data(), qsizetype(text.size())), *value) ==
                canonical,
            "canonical test differs from the written text");
}

void checkUtf16(QStringView text) {
    const std::optional<int32_t> value = TryStrToInt(text);
    // Only ASCII takes part in integer text, so text with anything else is refused
    // and ASCII text reads as its bytes do.
    bool ascii = true;
    for (const QChar ch : text) ascii = ascii && ch.unicode() < 0x80;
    if (!ascii) {
        require(!value, "UTF-16 parser accepts a character outside ASCII");
    } else {
        const QByteArray bytes = text.toLatin1();
        require(
            value == TryStrToInt(std::string_view(bytes.constData(), std::size_t(bytes.size()))),
            "UTF-16 parser differs from the byte parser");
    }
    try {
        const int32_t thrown = StrToInt(text.toString());
        require(value && *value == thrown, "StrToInt accepts what TryStrToInt refuses");
    } catch (const EConvertError&) {
        require(!value, "StrToInt refuses what TryStrToInt accepts");
    }
    if (value)
        require(IsCanonicalIntText(text, *value) == (text == QLatin1String(IntToStr(*value))),
                "canonical test differs from the written text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64) return -1;  // integer text is short; longer input finds nothing new
    checkBytes(std::string_view(reinterpret_cast<const char*>(data), size));
    // The same bytes once widened one by one and once as UTF-16 code units.
    QString widened;
    for (std::size_t i = 0; i < size; ++i) widened.append(QChar(char16_t(data[i])));
    checkUtf16(widened);
    QString units(qsizetype(size / 2), Qt::Uninitialized);
    std::memcpy(units.data(), data, size / 2 * 2);
    checkUtf16(units);
    return 0;
}
