#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>
#include <string_view>

// Text helpers shared by the formats of other tools.

// What reading another tool's file assumed or changed, for the import's message:
// the encoding of a file that was not read as UTF-8, and the names that held
// characters the program's code page cannot hold.
struct ImportNotes {
    QString encoding;  // empty for UTF-8
    int changedNames = 0;
    // The first such name as the file has it and as it was read, each cut to a
    // length a message can show.
    QString firstChanged;
    QString firstChangedAs;
};

// The notes as sentences, each ending in a full stop, e.g. "Die Datei ist kein
// gültiges UTF-8 und wurde als Windows-1252 gelesen."
QStringList ImportNoteTexts(const ImportNotes& notes);

// A name of the document as UTF-8.
std::string Utf8FromName(const std::string& name);

// A name of a file as the document's code page text: "?" for each character the
// code page cannot hold (and for each byte of UTF-8 that is not valid), counted
// in notes. Every reader of other tools' names goes through one of these.
std::string NameFromUtf8(std::string_view text, ImportNotes& notes);
std::string NameFromText(QStringView text, ImportNotes& notes);
// A name from a file in Windows-1252, which the code page holds byte for byte.
inline std::string NameFromCodePage(std::string_view text) {
    return std::string(text);
}

// Whether text is valid UTF-8 (no overlong forms, surrogates or code points
// beyond U+10FFFF).
bool IsValidUtf8(std::string_view text);

// Integer text by the program's rules; a field that is not throws EConvertError
// naming the text and where it stands, e.g. "in Zeile 4".
int32_t WeightFromText(std::string_view text, const QString& where);

// "in Zeile <line>"
QString InLine(int line);

// A text of a file for a message, UTF-8 read as such: its first kShownTextLength
// bytes and "…" when it is longer.
QString ShownFileText(std::string_view text);

// A CSV field as written: quoted when it holds the separator, a quote, a line
// end or blanks at either end.
std::string CsvField(std::string_view text, char separator);
// A name of the document as such a field of UTF-8, and whether that is the name
// itself (ASCII with nothing to quote), so that a writer needs no copy of it.
std::string CsvNameField(const std::string& name, char separator);
bool IsOwnCsvField(const std::string& name, char separator);
