#pragma once

#include <QStringView>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class QString;

// Integer text: how the program writes integers and the one set of rules by which
// it reads them back (grid check, file readers, node count field).
//
// Reading: leading blanks, then either an optional sign and decimal digits within
// the 32-bit range, or "$", "x", "X", "0x", "0X" and one to eight hexadecimal
// digits taken as a 32-bit pattern. Nothing may follow the digits.

std::string IntToStr(int32_t value);

// Writes the decimal text of value at out (room for 11 characters) and returns its end.
char* IntToChars(int32_t value, char* out);

std::optional<int32_t> TryStrToInt(std::string_view text);
std::optional<int32_t> TryStrToInt(QStringView text);

// Throw EConvertError "'<text>' ist kein gültiger Integerwert". The byte form reads
// the text as 8-bit code page text for the message. A text of more than
// kShownTextLength characters is shown as its first ones and "…".
constexpr std::size_t kShownTextLength = 64;
int32_t StrToInt(std::string_view text);
int32_t StrToInt(const QString& text);

[[noreturn]] void ThrowConvertError(std::string_view text);
[[noreturn]] void ThrowConvertError(const QString& text);

// True when text is exactly what IntToStr writes for some value.
bool IsCanonicalIntText(QStringView text, int32_t value);
