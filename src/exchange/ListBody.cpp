#include "exchange/ListBody.h"

#include <QString>
#include <algorithm>

#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "exchange/FormatError.h"
#include "exchange/SparseGraph.h"
#include "textfiles/LineReader.h"
#include "textfiles/ParallelLines.h"
#include "textfiles/SafeFileWriter.h"

namespace {

bool isSeparator(char ch) {
    return ch == '#' || ch == ';' || ch == '>';
}
bool isSplit(char ch) {
    return ch == '~' || ch == '/';
}

// Nearly every field is a plain column, a split and a plain weight, e.g. "12~-5";
// such a field is stored here, every other one takes the full rules. A field's
// entry goes to store(column, weight): a row of the matrix, or a sparse graph.
template <class Store>
bool storePlainField(std::string_view field, Store& store, int n) {
    const char* p = field.data();
    const char* const end = p + field.size();
    int32_t column, weight;
    if (p == end || *p == '-') return false;  // a column has no sign
    p = ReadPlainDecimal(p, end, &column);
    if (!p || p == end || !isSplit(*p) || column >= n) return false;
    if (ReadPlainDecimal(p + 1, end, &weight) != end) return false;
    store(column, weight);
    return true;
}

template <class Store>
void storeField(std::string_view field, int lineNumber, Store& store, int n) {
    if (storePlainField(field, store, n)) return;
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
    store(c, StrToInt(weight));
}

template <class Store>
void readListLine(std::string_view line, int lineNumber, Store& store, int n) {
    std::size_t fieldStart = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (!isSeparator(line[i])) continue;
        if (i > fieldStart)
            storeField(line.substr(fieldStart, i - fieldStart), lineNumber, store, n);
        fieldStart = i + 1;
    }
}

}  // namespace

void WriteListBody(SafeFileWriter& file, const WeightRows& weights) {
    const int n = weights.size();
    // "#", per entry up to eleven characters each for column and weight, "~" and
    // ";", then CR LF.
    const std::size_t lineRoom = 1 + std::size_t(n) * 24 + 2;
    WriteLinesInParallel(file, n, lineRoom, [&weights](int r, char* out) {
        *out++ = '#';
        weights.forEach(r, 0, [&out](int c, int32_t weight) {
            out = IntToChars(c, out);
            *out++ = '~';
            out = IntToChars(weight, out);
            *out++ = ';';
        });
        *out++ = '\r';
        *out++ = '\n';
        return out;
    });
}

void ReadListLine(std::string_view line, int lineNumber, int32_t* row, int n) {
    const auto store = [row](int c, int32_t weight) { row[c] = weight; };
    readListLine(line, lineNumber, store, n);
}

void ReadListBody(LineReader& file, WeightMatrix& weights) {
    ReadRowsInParallel(file, weights, ReadListLine);
}

namespace {

// The entries of a line in column order, the last of each column kept and those of
// weight 0 dropped: the line's row as the sparse graph holds it.
void settleRow(std::vector<SparseEdge>& entries, bool dropZeros) {
    const auto byColumn = [](const SparseEdge& a, const SparseEdge& b) {
        return a.target < b.target;
    };
    if (!std::is_sorted(entries.begin(), entries.end(), byColumn))
        std::stable_sort(entries.begin(), entries.end(), byColumn);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if ((i + 1 == entries.size() || entries[i + 1].target != entries[i].target) &&
            (!dropZeros || entries[i].weight != 0))
            entries[kept++] = entries[i];
    entries.resize(kept);
}

}  // namespace

SparseGraph ReadListBodyEdges(LineReader& file, int n) {
    // Each line's entries in its own list, in the line's order, so that the lines
    // can be read on the pool and a later entry for a column still wins; each list
    // then becomes its row there too.
    std::vector<std::vector<SparseEdge>> rows(static_cast<std::size_t>(n));
    ReadLinesInParallel(
        file, n,
        [&rows, n](std::string_view line, int lineNumber, int r) {
            std::vector<SparseEdge>& entries = rows[std::size_t(r)];
            // A line that names its columns over and over keeps only each one's
            // last entry once it holds twice as many as there are columns.
            std::size_t most = 2 * std::size_t(n) + 8;
            const auto store = [&](int c, int32_t weight) {
                entries.push_back({uint16_t(r), uint16_t(c), weight});
                if (entries.size() < most) return;
                settleRow(entries, false);
                most = std::max(most, 2 * entries.size());
            };
            readListLine(line, lineNumber, store, n);
            settleRow(entries, true);
        },
        [&rows](int from, int to) {
            for (int r = from; r < to; ++r) rows[std::size_t(r)] = {};
        });
    std::size_t count = 0;
    for (const std::vector<SparseEdge>& entries : rows) count += entries.size();
    std::vector<SparseEdge> edges;
    edges.reserve(count);
    for (std::vector<SparseEdge>& entries : rows) {
        edges.insert(edges.end(), entries.begin(), entries.end());
        entries = {};
    }
    return SparseGraph::fromRows(n, std::move(edges));
}
