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

// The size of a weight without its sign; INT32_MIN has no positive counterpart in
// 32 bits, but has one here.
inline uint32_t WeightMagnitude(int32_t weight) {
    return weight < 0 ? uint32_t(0) - uint32_t(weight) : uint32_t(weight);
}

// The quick way for the readers' nearly every field: a plain decimal of one to nine
// digits, with or without a leading "-", at the start of [p, end). Gives the byte
// after its digits and stores its value; gives nullptr for anything else (a longer
// number among it), which then takes the full rules of TryStrToInt.
inline const char* ReadPlainDecimal(const char* p, const char* end, int32_t* value) {
    const char* s = p;
    const bool negative = s != end && *s == '-';
    s += negative;
    const char* const digits = s;
    uint32_t magnitude = 0;
    while (s != end && unsigned(*s - '0') < 10u) {
        magnitude = magnitude * 10 + unsigned(*s - '0');
        ++s;
    }
    if (s == digits || s - digits > 9) return nullptr;
    *value = negative ? -static_cast<int32_t>(magnitude) : static_cast<int32_t>(magnitude);
    return s;
}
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
