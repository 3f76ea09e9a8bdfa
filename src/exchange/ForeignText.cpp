/*
 * Converts names between the UTF-8 of other tools' files and the document's code page, and
 * prepares file text for messages and CSV fields. decodeUtf8 decides what is valid for both
 * NameFromUtf8 and IsValidUtf8, while isAscii lets plain names skip the conversion. Names that
 * lose characters are added to the caller's ImportNotes, which gather over the calls of one import
 * until ImportNoteTexts turns them into sentences.
 */
#include "exchange/ForeignText.h"

#include <cstring>

#include "document/CodePage1252.h"
#include "document/Errors.h"
#include "document/IntegerText.h"

namespace {

// The length of the valid UTF-8 sequence at p, and its code point; 0 when none.
std::size_t decodeUtf8(const unsigned char* p, const unsigned char* end, char32_t* ch) {
    // The first byte is read without a check, so p must lie before end. *ch is set only on
    // success.
    const unsigned char b = *p;
    if (b < 0x80) {
        *ch = b;
        return 1;
    }
    std::size_t length;
    char32_t value;
    char32_t least;
    // The bytes C0 and C1 could only begin overlong forms, and those from F5 on only values beyond
    // U+10FFFF, so no branch takes them. For "ä", C3 A4, the value starts as 3 and becomes 3 * 64
    // + 0x24 = 0xE4.
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2, value = b & 0x1F, least = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3, value = b & 0x0F, least = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4, value = b & 0x07, least = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; the check also keeps the loop below
    // from reading past end.
    if (std::size_t(end - p) < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // The first byte alone does not exclude these: E0 80 80 decodes to 0, ED A0 80 to the
    // surrogate D800 and F4 90 80 80 to 110000.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
    *ch = value;
    return length;
}

bool isAscii(const unsigned char* p, std::size_t size) {
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        // Copied because p + i need not be aligned for a 64-bit read. The mask tests the top bit
        // of all eight bytes, so byte order does not matter.
        std::memcpy(&word, p + i, 8);
        if (word & 0x8080808080808080u) return false;
    }
    for (; i < size; ++i)
        if (p[i] & 0x80) return false;
    return true;
}

QString shortened(QString text) {
    if (text.size() > qsizetype(kShownTextLength)) {
        text.truncate(qsizetype(kShownTextLength));
        text += u'…';
    }
    return text;
}

QString shownName(const std::string& name) {
    // One byte more than the limit is converted, so that shortened sees an overlong name and adds
    // "…", while the rest of a huge name is left alone.
    return shortened(FromCodePage(std::string_view(name).substr(0, kShownTextLength + 1)));
}

void noteChanged(ImportNotes& notes, const QString& original, const QString& read) {
    // Each changed name is counted, but only the first is kept as the example.
    if (notes.changedNames++ == 0) {
        notes.firstChanged = original;
        notes.firstChangedAs = read;
    }
}

}  // namespace

QStringList ImportNoteTexts(const ImportNotes& notes) {
    QStringList texts;
    if (!notes.encoding.isEmpty())
        texts << QStringLiteral("Die Datei ist kein gültiges UTF-8 und wurde als %1 gelesen.")
                     .arg(notes.encoding);
    if (notes.changedNames > 0) {
        const QString change =
            QStringLiteral("„%1“ wurde zu „%2“.").arg(notes.firstChanged, notes.firstChangedAs);
        // The example is appended after arg has run, so a "%1" within a name is not replaced by
        // the count.
        if (notes.changedNames == 1)
            texts << QStringLiteral(
                         "Ein Name enthielt Zeichen außerhalb von Windows-1252, sie "
                         "wurden zu „?“: ") +
                         change;
        else
            texts << QStringLiteral(
                         "%1 Namen enthielten Zeichen außerhalb von Windows-1252, "
                         "sie wurden zu „?“; der erste: ")
                             .arg(notes.changedNames) +
                         change;
    }
    return texts;
}

std::string Utf8FromName(const std::string& name) {
    const auto* p = reinterpret_cast<const unsigned char*>(name.data());
    if (isAscii(p, name.size())) return name;
    std::string text;
    text.reserve(name.size() * 2);
    for (const char byte : name) {
        const char32_t ch = CodePageChar(static_cast<unsigned char>(byte));
        // Three bytes are enough, as Windows-1252 has no character beyond U+FFFF. "ä" becomes C3
        // A4 and "€", U+20AC, becomes E2 82 AC.
        if (ch < 0x80) {
            text.push_back(char(ch));
        } else if (ch < 0x800) {
            text.push_back(char(0xC0 | (ch >> 6)));
            text.push_back(char(0x80 | (ch & 0x3F)));
        } else {
            text.push_back(char(0xE0 | (ch >> 12)));
            text.push_back(char(0x80 | ((ch >> 6) & 0x3F)));
            text.push_back(char(0x80 | (ch & 0x3F)));
        }
    }
    return text;
}

std::string NameFromUtf8(std::string_view text, ImportNotes& notes) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    if (isAscii(p, text.size())) return std::string(text);
    std::string name;
    name.reserve(text.size());
    bool changed = false;
    while (p != end) {
        char32_t ch;
        std::size_t length = decodeUtf8(p, end, &ch);
        char byte = '?';
        if (length == 0) {
            length = 1;
            changed = true;
        } else {
            byte = CodePageByte(ch);
            // A "?" that stands in the file itself is not a change.
            changed = changed || (byte == '?' && ch != '?');
        }
        name.push_back(byte);
        p += length;
    }
    // Noted once per name, however many of its characters were lost.
    if (changed) noteChanged(notes, ShownFileText(text), shownName(name));
    return name;
}

std::string NameFromText(QStringView text, ImportNotes& notes) {
    std::string name = ToCodePage(text);
    // A character the code page cannot hold does not survive the way there and back, so comparing
    // the texts finds the loss.
    if (FromCodePage(name) != text)
        noteChanged(notes, shortened(text.left(qsizetype(kShownTextLength) + 1).toString()),
                    shownName(name));
    return name;
}

bool IsValidUtf8(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    while (p != end) {
        // Whole words of ASCII at a time.
        while (end - p >= 8) {
            uint64_t word;
            std::memcpy(&word, p, 8);
            // Leaves p at the start of this word; characters are then decoded singly, with whole
            // words tried again after each.
            if (word & 0x8080808080808080u) break;
            p += 8;
        }
        // The loop above can stop exactly at the end, where decodeUtf8 must not be called.
        if (p == end) break;
        char32_t ch;
        const std::size_t length = decodeUtf8(p, end, &ch);
        if (length == 0) return false;
        p += length;
    }
    return true;
}

QString InLine(int line) {
    return QStringLiteral("in Zeile %1").arg(line);
}

QString ShownFileText(std::string_view text) {
    if (text.size() <= kShownTextLength)
        return QString::fromUtf8(text.data(), qsizetype(text.size()));
    // Up to the character the limit falls in, so that no sequence is cut.
    std::size_t cut = kShownTextLength;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    // For invalid text made up of continuation bytes up to the limit, cut reaches 0 and only "…"
    // is shown.
    return QString::fromUtf8(text.data(), qsizetype(cut)) + u'…';
}

int32_t WeightFromText(std::string_view text, const QString& where) {
    if (const std::optional<int32_t> value = TryStrToInt(text)) return *value;
    throw EConvertError(QStringLiteral("'%1' %2 ist kein gültiger Integerwert")
                            .arg(ShownFileText(text), where)
                            .toStdString());
}

static bool needsQuotes(std::string_view text, char separator) {
    // The test for empty text must come first, as front and back need a character. An empty field
    // is written without quotes.
    return !text.empty() &&
           (text.front() == ' ' || text.back() == ' ' ||
            text.find_first_of(std::string{separator, '"', '\n', '\r'}) != std::string_view::npos);
}

std::string CsvField(std::string_view text, char separator) {
    if (!needsQuotes(text, separator)) return std::string(text);
    std::string field = "\"";
    for (const char ch : text) {
        // A quote inside the field is doubled: say "hi" becomes "say ""hi""".
        if (ch == '"') field.push_back('"');
        field.push_back(ch);
    }
    field.push_back('"');
    return field;
}

bool IsOwnCsvField(const std::string& name, char separator) {
    // True exactly when CsvNameField would return the name unchanged, so the two must change
    // together.
    return isAscii(reinterpret_cast<const unsigned char*>(name.data()), name.size()) &&
           !needsQuotes(name, separator);
}

std::string CsvNameField(const std::string& name, char separator) {
    if (isAscii(reinterpret_cast<const unsigned char*>(name.data()), name.size()))
        return CsvField(name, separator);
    // Quoting after the conversion is sound for an ASCII separator, because the bytes of a longer
    // UTF-8 sequence are all 0x80 or above.
    return CsvField(Utf8FromName(name), separator);
}
