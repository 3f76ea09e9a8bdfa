/*
 * Converts between one-byte text and QString through a single table for bytes 0x80 to 0x9F;
 * outside that range byte and code point have the same number. Decoding indexes the table and
 * encoding searches it, so one edit to the table changes both directions. The two string encoders
 * share one loop over code points and differ only in the test that decides which characters are
 * kept.
 */
#include "document/CodePage1252.h"

#include <array>

namespace {

// Bytes 0x80 to 0x9F; all other bytes are the Unicode code point of the same value.
constexpr std::array<char16_t, 32> kHighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

template <typename Keep>
std::string encodeAll(QStringView text, Keep keep) {
    std::string bytes;
    bytes.reserve(std::size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text[i].unicode();
        // The length test comes before text[i + 1] is read. A high surrogate that ends the text or
        // has no partner is encoded on its own and becomes '?'.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ch = QChar::surrogateToUcs4(char16_t(ch), text[++i].unicode());
        if (keep(ch)) bytes.push_back(CodePageByte(ch));
    }
    return bytes;
}

}  // namespace

char32_t CodePageChar(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : char32_t(byte);
}

char CodePageByte(char32_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return char(ch);
    // U+201C is found at index 19 and gives byte 0x93. A control the table lacks, such as U+0080,
    // ends as '?'.
    for (std::size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] == ch) return char(0x80 + i);
    return '?';
}

QString FromCodePage(std::string_view bytes) {
    QString text(qsizetype(bytes.size()), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : bytes) {
        // Plain char may be signed; without the cast, bytes from 0x80 on would be negative and
        // miss the table.
        const auto b = static_cast<unsigned char>(byte);
        *out++ = QChar(b >= 0x80 && b < 0xA0 ? kHighControls[b - 0x80] : char16_t(b));
    }
    return text;
}

std::string ToCodePage(QStringView text) {
    return encodeAll(text, [](char32_t) { return true; });
}

std::string NameFromEditor(QStringView text) {
    return encodeAll(text, [](char32_t ch) { return ch != '\r'; });
}
