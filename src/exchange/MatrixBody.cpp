#include "exchange/MatrixBody.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "exchange/FormatError.h"
#include "textfiles/LineReader.h"
#include "textfiles/ParallelLines.h"
#include "textfiles/SafeFileWriter.h"

namespace {

[[noreturn]] void throwTooManyValues(int lineNumber, int n) {
    ThrowFormatError(QStringLiteral("Zeile %1 enthält mehr als %2 Werte").arg(lineNumber).arg(n));
}

}  // namespace

void WriteMatrixBody(SafeFileWriter& file, const WeightMatrix& weights) {
    const int n = weights.size();
    // Eleven characters and ";" per value at most, then CR LF.
    const std::size_t lineRoom = std::size_t(n) * 12 + 2;
    WriteLinesInParallel(file, n, lineRoom, [&weights, n](int r, char* out) {
        const int32_t* row = weights.row(r);
        for (int c = 0; c < n; ++c) {
            if (row[c] == 0)
                *out++ = '0';
            else
                out = IntToChars(row[c], out);
            *out++ = ';';
        }
        *out++ = '\r';
        *out++ = '\n';
        return out;
    });
}

void ReadMatrixLine(std::string_view line, int lineNumber, int32_t* row, int n) {
    const char* p = line.data();
    const char* const end = p + line.size();
    int c = 0;
    while (p != end) {
        int32_t value;
        const char* s = ReadPlainDecimal(p, end, &value);
        if (s && s != end && *s == ';') {
            if (c == n) throwTooManyValues(lineNumber, n);
            if (value != 0) row[c] = value;
        } else {
            s = static_cast<const char*>(std::memchr(p, ';', std::size_t(end - p)));
            if (!s) return;  // text after the last ";" is no value
            if (c == n) throwTooManyValues(lineNumber, n);
            // The cells start at zero, so only other values need storing.
            value = StrToInt(std::string_view(p, std::size_t(s - p)));
            if (value != 0) row[c] = value;
        }
        ++c;
        p = s + 1;
    }
}

void ReadMatrixBody(LineReader& file, WeightMatrix& weights) {
    ReadRowsInParallel(file, weights, ReadMatrixLine);
}
