/*
 * Reads a weight first as integer text, then as a decimal with a fraction of zeros, and tells real
 * fractions from text that is no number. ForeignWeight turns that result into the value or an
 * exception.
 */
#include "exchange/ForeignWeight.h"

#include "document/Errors.h"
#include "document/IntegerText.h"
#include "exchange/ForeignText.h"

namespace {

bool isDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

}  // namespace

ForeignWeightValue ReadForeignWeight(std::string_view text) {
    if (const std::optional<int32_t> value = TryStrToInt(text))
        return {WeightReading::Integer, *value};
    const std::size_t point = text.find('.');
    if (point == std::string_view::npos) return {WeightReading::NoNumber};
    // Blanks and a sign, at least one digit before the point, digits after it.
    std::size_t first = 0;
    while (first < point && text[first] == ' ') ++first;
    if (first < point && (text[first] == '+' || text[first] == '-')) ++first;
    if (first == point) return {WeightReading::NoNumber};
    for (std::size_t i = first; i < point; ++i)
        if (!isDigit(text[i])) return {WeightReading::NoNumber};
    bool zeros = true;
    for (std::size_t i = point + 1; i < text.size(); ++i) {
        // Checked up to the end before a fraction is reported, so "2.5x" is NoNumber and not
        // Fraction.
        if (!isDigit(text[i])) return {WeightReading::NoNumber};
        zeros = zeros && text[i] == '0';
    }
    // With "-3.00" the point is at 2 and zeros stays true, so "-3" is read below. "7." has no
    // digits to check and gives 7.
    if (!zeros) return {WeightReading::Fraction};
    if (const std::optional<int32_t> value = TryStrToInt(text.substr(0, point)))
        return {WeightReading::Integer, *value};
    // Reached when the part before the point is well formed but too large, such as "3000000000.0".
    return {WeightReading::NoNumber};
}

int32_t ForeignWeight(std::string_view text, const QString& where) {
    const ForeignWeightValue weight = ReadForeignWeight(text);
    if (weight.reading == WeightReading::Integer) return weight.value;
    if (weight.reading == WeightReading::Fraction)
        throw EConvertError(QStringLiteral("'%1' %2 ist keine ganze Zahl")
                                .arg(ShownFileText(text), where)
                                .toStdString());
    // Throws here, since ReadForeignWeight has already failed to read the same text as an integer.
    return WeightFromText(text, where);
}
