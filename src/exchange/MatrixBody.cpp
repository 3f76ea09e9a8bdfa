#include "exchange/MatrixBody.h"

#include <QString>
#include <algorithm>
#include <cstring>

#include "document/GraphDocument.h"
#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "exchange/FormatError.h"
#include "exchange/SparseGraph.h"
#include "textfiles/LineReader.h"
#include "textfiles/ParallelLines.h"
#include "textfiles/SafeFileWriter.h"

namespace {

[[noreturn]] void throwTooManyValues(int lineNumber, int n) {
    ThrowFormatError(QStringLiteral("Zeile %1 enthält mehr als %2 Werte").arg(lineNumber).arg(n));
}

}  // namespace

char* FormatMatrixRow(const WeightRows& weights, int r, bool separatorFirst, char* out) {
    // "0;" once for each cell of a row of the largest matrix, and once more: for the
    // matrix body from its start ("0;0;"), for the CSV matrix from its second
    // character (";0;0").
    static const std::string fields = [] {
        std::string text;
        for (int c = 0; c <= kMaxNodes; ++c) text += "0;";
        return text;
    }();
    const char* const zeros = fields.data() + (separatorFirst ? 1 : 0);
    int c = 0;  // the first cell not yet written
    weights.forEach(r, 0, [&](int column, int32_t weight) {
        out = std::copy_n(zeros, 2 * std::size_t(column - c), out);
        if (separatorFirst) *out++ = ';';
        out = IntToChars(weight, out);
        if (!separatorFirst) *out++ = ';';
        c = column + 1;
    });
    return std::copy_n(zeros, 2 * std::size_t(weights.size() - c), out);
}

void WriteMatrixBody(SafeFileWriter& file, const WeightRows& weights) {
    // Eleven characters and ";" per value at most, then CR LF.
    const std::size_t lineRoom = std::size_t(weights.size()) * 12 + 2;
    WriteLinesInParallel(file, weights.size(), lineRoom, [&weights](int r, char* out) {
        out = FormatMatrixRow(weights, r, false, out);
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
