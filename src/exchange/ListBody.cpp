#include "exchange/ListBody.h"

#include <QString>
#include <algorithm>
#include <optional>

#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "exchange/FormatError.h"
#include "textfiles/LineReader.h"
#include "textfiles/LineWriter.h"
#include "textfiles/ParallelLines.h"

namespace {

bool isSeparator(char ch) {
    return ch == '#' || ch == ';' || ch == '>';
}
bool isSplit(char ch) {
    return ch == '~' || ch == '/';
}

// Up to nine decimal digits from p on, as far as they go; none when there are none
// or more.
std::optional<uint32_t> plainDigits(const char*& p, const char* end) {
    const char* const start = p;
    uint32_t value = 0;
    while (p != end && unsigned(*p - '0') < 10u) {
        value = value * 10 + unsigned(*p - '0');
        ++p;
    }
    if (p == start || p - start > 9) return std::nullopt;
    return value;
}

// Nearly every field is a plain column, a split and a plain weight, e.g. "12~-5";
// such a field is stored here, every other one takes the full rules.
bool storePlainField(std::string_view field, int32_t* row, int n) {
    const char* p = field.data();
    const char* const end = p + field.size();
    const std::optional<uint32_t> column = plainDigits(p, end);
    if (!column || p == end || !isSplit(*p) || *column >= uint32_t(n)) return false;
    ++p;
    const bool negative = p != end && *p == '-';
    p += negative;
    const std::optional<uint32_t> weight = plainDigits(p, end);
    if (!weight || p != end) return false;
    const auto value = static_cast<int32_t>(*weight);
    row[*column] = negative ? -value : value;
    return true;
}

void storeField(std::string_view field, int lineNumber, int32_t* row, int n) {
    if (storePlainField(field, row, n)) return;
    std::string_view index = field;
    std::string_view weight = "1";
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (isSplit(field[i])) {
            index = field.substr(0, i);
            weight = field.substr(i + 1);
            break;
        }
    }
    if (index.empty() || weight.empty()) return;
    const int32_t c = StrToInt(index);
    if (c < 0 || c >= n)
        throw EFormatError(QStringLiteral("Knotenindex %1 in Zeile %2 liegt außerhalb von 0 bis %3")
                               .arg(c)
                               .arg(lineNumber)
                               .arg(n - 1)
                               .toStdString());
    row[c] = StrToInt(weight);
}

}  // namespace

void WriteListBody(LineWriter& file, const WeightMatrix& weights) {
    const int n = weights.size();
    // "#", per entry up to eleven characters each for column and weight, "~" and
    // ";", then CR LF.
    const std::size_t lineRoom = 1 + std::size_t(n) * 24 + 2;
    WriteLinesInParallel(file, n, lineRoom, [&weights, n](int r, char* out) {
        const int32_t* row = weights.row(r);
        *out++ = '#';
        for (int c = 0; c < n; ++c) {
            if (row[c] == 0) continue;
            out = IntToChars(c, out);
            *out++ = '~';
            out = IntToChars(row[c], out);
            *out++ = ';';
        }
        *out++ = '\r';
        *out++ = '\n';
        return out;
    });
}

void ReadListLine(std::string_view line, int lineNumber, int32_t* row, int n) {
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!isSeparator(line[i])) continue;
        if (i > fieldStart) storeField(line.substr(fieldStart, i - fieldStart), lineNumber, row, n);
        fieldStart = i + 1;
    }
}

void ReadListBody(LineReader& file, WeightMatrix& weights) {
    const int n = weights.size();
    ReadLinesInParallel(
        file, n,
        [&weights, n](std::string_view line, int lineNumber, int r) {
            ReadListLine(line, lineNumber, weights.row(r), n);
        },
        [&weights, n](int from, int to) {
            std::fill(weights.row(from),
                      weights.row(from) + std::size_t(to - from) * std::size_t(n), 0);
        });
}
