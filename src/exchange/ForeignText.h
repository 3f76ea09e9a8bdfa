#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>

// Text helpers shared by the formats of other tools.

// A name of the document as UTF-8, and back; "?" for what the code page cannot hold.
std::string Utf8FromName(const std::string& name);
std::string NameFromUtf8(std::string_view text);

// Integer text by the program's rules; a field that is not throws EConvertError
// naming the text and where it stands, e.g. "in Zeile 4".
int32_t WeightFromText(std::string_view text, const QString& where);

// "in Zeile <line>"
QString InLine(int line);

// A CSV field as written: quoted when it holds the separator, a quote, a line
// end or blanks at either end.
std::string CsvField(std::string_view text, char separator);
