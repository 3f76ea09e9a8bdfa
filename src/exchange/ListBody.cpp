#include "exchange/ListBody.h"

#include <QString>
#include <algorithm>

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

// Nearly every field is a plain column, a split and a plain weight, e.g. "12~-5";
// such a field is stored here, every other one takes the full rules.
bool storePlainField(std::string_view field, int32_t* row, int n) {
    const char* p = field.data();
    const char* const end = p + field.size();
    int32_t column, weight;
    if (p == end || *p == '-') return false;  // a column has no sign
    p = ReadPlainDecimal(p, end, &column);
    if (!p || p == end || !isSplit(*p) || column >= n) return false;
    if (ReadPlainDecimal(p + 1, end, &weight) != end) return false;
    row[column] = weight;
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
        ThrowFormatError(QStringLiteral("Knotenindex %1 in Zeile %2 liegt außerhalb von 0 bis %3")
                             .arg(c)
                             .arg(lineNumber)
                             .arg(n - 1));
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
    ReadRowsInParallel(file, weights, ReadListLine);
}
