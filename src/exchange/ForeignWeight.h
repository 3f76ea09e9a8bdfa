#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string_view>

// A weight as other tools write it: integer text by the program's rules, or a
// decimal whose fraction holds only zeros ("5.0", "-3.00", "7."), which is how
// they write every number of a column of floats; that reads as its integer.

enum class WeightReading {
    Integer,   // read
    Fraction,  // a decimal with a fraction that is not 0, such as "2.5"
    NoNumber,  // anything else, a decimal beyond 32 bits included
};

struct ForeignWeightValue {
    WeightReading reading;
    int32_t value = 0;  // when reading is Integer
};

ForeignWeightValue ReadForeignWeight(std::string_view text);

// The weight of text; throws EConvertError naming the text and where it stands
// ("in Zeile 4"): "'2.5' in Zeile 4 ist keine ganze Zahl" for a fraction, else
// "'x' in Zeile 4 ist kein gültiger Integerwert".
int32_t ForeignWeight(std::string_view text, const QString& where);

// The same for a field in a line of a text file, the place named only on failure.
inline int32_t ForeignWeightInLine(std::string_view text, int line) {
    const ForeignWeightValue weight = ReadForeignWeight(text);
    if (weight.reading == WeightReading::Integer) return weight.value;
    return ForeignWeight(text, QStringLiteral("in Zeile %1").arg(line));
}
