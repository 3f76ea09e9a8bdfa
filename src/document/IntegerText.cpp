/*
 * Turns 32-bit integers into text and text back into integers, for byte strings and UTF-16 alike.
 * Both TryStrToInt forms run the same template parser and give nullopt for unfit text; the
 * StrToInt forms build on them and raise EConvertError through ThrowConvertError instead.
 * IntToChars is the one writer, on which IntToStr and the canonical-text test rest.
 */
#include "document/IntegerText.h"

#include <QString>
#include <charconv>

#include "document/CodePage1252.h"
#include "document/Errors.h"

namespace {

int hexDigit(char32_t ch) {
    if (ch >= '0' && ch <= '9') return int(ch - '0');
    if (ch >= 'a' && ch <= 'f') return int(ch - 'a' + 10);
    if (ch >= 'A' && ch <= 'F') return int(ch - 'A' + 10);
    return -1;
}

// One parser for bytes and for UTF-16 text; only ASCII characters can take part.
template <typename Char>
std::optional<int32_t> parse(const Char* p, const Char* end) {
    while (p != end && *p == Char(' ')) ++p;
    if (p == end) return std::nullopt;

    bool hex = false;
    if (*p == Char('$') || *p == Char('x') || *p == Char('X')) {
        hex = true;
        ++p;
    } else if (*p == Char('0') && end - p >= 2 && (p[1] == Char('x') || p[1] == Char('X'))) {
        hex = true;
        p += 2;
    }
    if (hex) {
        const auto digits = end - p;
        // Eight digits fill all 32 bits, so the limit keeps the shift below from losing any:
        // $FFFFFFFF gives -1, while a bare $ or a ninth digit is refused, even if the first is a
        // zero.
        if (digits < 1 || digits > 8) return std::nullopt;
        uint32_t pattern = 0;
        for (; p != end; ++p) {
            const int d = hexDigit(char32_t(*p));
            if (d < 0) return std::nullopt;
            pattern = (pattern << 4) | uint32_t(d);
        }
        return static_cast<int32_t>(pattern);
    }

    bool negative = false;
    if (*p == Char('+') || *p == Char('-')) {
        negative = *p == Char('-');
        ++p;
    }
    if (p == end) return std::nullopt;
    // Accumulate as a negative number so that -2147483648 fits.
    int64_t magnitude = 0;
    for (; p != end; ++p) {
        if (*p < Char('0') || *p > Char('9')) return std::nullopt;
        magnitude = magnitude * 10 + (*p - Char('0'));
        // Checked after each digit, so a long run of digits stops well before 64 bits could
        // overflow. The bound lets 2147483648 through for the negative case; without a minus the
        // test after the loop refuses it.
        if (magnitude > int64_t(INT32_MAX) + 1) return std::nullopt;
    }
    const int64_t value = negative ? -magnitude : magnitude;
    if (value > INT32_MAX) return std::nullopt;
    return static_cast<int32_t>(value);
}

}  // namespace

std::string IntToStr(int32_t value) {
    char buffer[12];
    return std::string(buffer, IntToChars(value, buffer));
}

char* IntToChars(int32_t value, char* out) {
    return std::to_chars(out, out + 11, value).ptr;
}

std::optional<int32_t> TryStrToInt(std::string_view text) {
    return parse(text.data(), text.data() + text.size());
}

std::optional<int32_t> TryStrToInt(QStringView text) {
    return parse(text.utf16(), text.utf16() + text.size());
}

void ThrowConvertError(const QString& text) {
    // A box shows the offending text; a file's line of many megabytes is cut short.
    const auto length = qsizetype(kShownTextLength);
    const QString shown = text.size() <= length ? text : text.first(length) + QStringLiteral("…");
    throw EConvertError(
        QStringLiteral("'%1' ist kein gültiger Integerwert").arg(shown).toStdString());
}

void ThrowConvertError(std::string_view text) {
    // One character beyond the limit is kept so that the other form still sees the text as too
    // long and adds the ellipsis.
    ThrowConvertError(FromCodePage(text.substr(0, kShownTextLength + 1)));
}

int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) return *value;
    ThrowConvertError(text);
}

int32_t StrToInt(const QString& text) {
    if (const auto value = TryStrToInt(QStringView(text))) return *value;
    ThrowConvertError(text);
}

// Compares with freshly written digits: for 7, the text 7 passes, while 007, +7 and $7 fail though
// they parse to the same value.
bool IsCanonicalIntText(QStringView text, int32_t value) {
    char buffer[12];
    const char* end = IntToChars(value, buffer);
    const auto length = end - buffer;
    if (text.size() != length) return false;
    for (qsizetype i = 0; i < length; ++i)
        if (text[i] != QLatin1Char(buffer[i])) return false;
    return true;
}
