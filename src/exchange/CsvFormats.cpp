#include "exchange/CsvFormats.h"

#include <QString>
#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "document/GraphDocument.h"
#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "document/WorkerPool.h"
#include "exchange/ByteSource.h"
#include "exchange/CsvReader.h"
#include "exchange/EdgeCollector.h"
#include "exchange/ForeignText.h"
#include "exchange/ForeignWeight.h"
#include "exchange/FormatError.h"
#include "textfiles/LineWriter.h"
#include "textfiles/ParallelLines.h"

namespace {

constexpr char kSeparator = ';';

// Enough fields of a header for the columns of any table.
constexpr std::size_t kHeaderFields = std::size_t(kMaxNodes) + 2;

[[noreturn]] void throwFormat(const QString& text) {
    throw EFormatError(text.toStdString());
}

[[noreturn]] void throwWrongCount(int line, int got, int n) {
    throwFormat(QStringLiteral("Zeile %1 enthält %2 statt %3 Werte").arg(line).arg(got).arg(n));
}

bool isInteger(std::string_view text) {
    return TryStrToInt(text).has_value();
}

// The weights of a row whose text holds no quote, straight from the record: the
// name field first when there is one.
void readPlainRow(std::string_view raw, char sep, int line, bool nameColumn, int32_t* row, int n,
                  std::string_view* name) {
    const char* p = raw.data();
    const char* const end = p + raw.size();
    if (nameColumn) {
        const char* s = static_cast<const char*>(std::memchr(p, sep, std::size_t(end - p)));
        *name = std::string_view(p, std::size_t((s ? s : end) - p));
        if (!s) throwWrongCount(line, 0, n);
        p = s + 1;
    }
    int c = 0;
    for (;;) {
        int32_t value;
        const char* s = ReadPlainDecimal(p, end, &value);
        if (!s || (s != end && *s != sep)) {
            s = static_cast<const char*>(std::memchr(p, sep, std::size_t(end - p)));
            if (!s) s = end;
            const std::string_view field(p, std::size_t(s - p));
            value = field.empty() ? 0 : ForeignWeightInLine(field, line);
        }
        if (c == n) {
            int count = c + 1;
            for (const char* q = s; q != end; ++q) count += *q == sep;
            throwWrongCount(line, count, n);
        }
        row[c++] = value;
        if (s == end) break;
        p = s + 1;
    }
    if (c != n) throwWrongCount(line, c, n);
}

void readFieldRow(const std::vector<std::string_view>& fields, bool truncated, int line,
                  bool nameColumn, int32_t* row, int n, std::string_view* name) {
    const std::size_t first = nameColumn ? 1 : 0;
    if (nameColumn && !fields.empty()) *name = fields[0];
    const int count = int(fields.size() - std::min(first, fields.size()));
    if (count != n || truncated) throwWrongCount(line, count + int(truncated), n);
    for (int c = 0; c < n; ++c) {
        const std::string_view field = fields[first + std::size_t(c)];
        row[c] = field.empty() ? 0 : ForeignWeightInLine(field, line);
    }
}

// The matrix rows of a CSV file, read in chunks: while the worker pool parses the
// rows of one chunk, each into its own row of the weights (and its own name), the
// reader gathers the next. Errors come as when each row is parsed as it comes: the
// first faulty row's, and an error of the reading (a row too many, a failed read)
// only after every row before it.
class MatrixRows {
public:
    MatrixRows(CsvReader& csv, bool nameColumn, WeightMatrix& weights,
               std::vector<std::string>* names)
        : csv_(csv),
          sep_(csv.separator()),
          nameColumn_(nameColumn),
          weights_(weights),
          names_(names) {}

    // Reads the rows from the reader's present record on; returns how many.
    int read() {
        Chunk* parsing = &chunks_[0];
        Chunk* gathering = &chunks_[1];
        gather(*parsing);
        while (!parsing->rows.empty()) {
            WorkerPool::ForEach(
                parsing->rows.size(), [&](std::size_t i) { parse(*parsing, parsing->rows[i]); },
                [&] { gather(*gathering); });
            std::swap(parsing, gathering);
        }
        if (failure_) std::rethrow_exception(failure_);
        return rowCount_;
    }

private:
    struct Row {
        std::size_t start;  // in the chunk's text, when the record holds no quote
        std::size_t size;
        int line;
        int index;
        bool plain;
        // The fields of a record with quotes, without them.
        std::vector<std::string> fields;
        bool truncated = false;
    };
    struct Chunk {
        std::string text;  // of the records without quotes
        std::vector<Row> rows;
        std::size_t bytes = 0;
    };

    void gather(Chunk& chunk) {
        chunk.text.clear();
        chunk.rows.clear();
        chunk.bytes = 0;
        try {
            const int n = weights_.size();
            while (more_ && chunk.bytes < WorkerPool::ChunkBytes()) {
                if (rowCount_ == n)
                    throwFormat(QStringLiteral("Zeile %1: die Matrix hat nur %2 Zeilen")
                                    .arg(csv_.lineNumber())
                                    .arg(n));
                Row row{chunk.text.size(), 0, csv_.lineNumber(), rowCount_, csv_.plain(), {}};
                if (row.plain) {
                    row.size = csv_.raw().size();
                    chunk.text.append(csv_.raw());
                } else {
                    const std::vector<std::string_view>& fields = csv_.fields(std::size_t(n) + 1);
                    row.fields.assign(fields.begin(), fields.end());
                    row.truncated = csv_.truncated();
                }
                chunk.bytes += csv_.raw().size();
                chunk.rows.push_back(std::move(row));
                ++rowCount_;
                more_ = csv_.next();
            }
        } catch (...) {
            failure_ = std::current_exception();
            more_ = false;
        }
    }

    void parse(const Chunk& chunk, const Row& row) {
        std::string_view name;
        int32_t* weights = weights_.row(row.index);
        if (row.plain) {
            readPlainRow(std::string_view(chunk.text).substr(row.start, row.size), sep_, row.line,
                         nameColumn_, weights, weights_.size(), &name);
        } else {
            const std::vector<std::string_view> fields(row.fields.begin(), row.fields.end());
            readFieldRow(fields, row.truncated, row.line, nameColumn_, weights, weights_.size(),
                         &name);
        }
        if (names_) (*names_)[std::size_t(row.index)] = name;
    }

    CsvReader& csv_;
    const char sep_;
    const bool nameColumn_;
    WeightMatrix& weights_;
    std::vector<std::string>* const names_;
    Chunk chunks_[2];
    bool more_ = true;
    int rowCount_ = 0;
    std::exception_ptr failure_;
};

ForeignGraph incompatible() {
    ForeignGraph graph;
    graph.lengthCompatible = false;
    return graph;
}

// How a CSV file's text is read: UTF-8 when it begins with the byte-order mark or
// is valid UTF-8 throughout, else Windows-1252, what spreadsheets on Windows write.
struct TextReading {
    bool utf8 = true;
};

TextReading textReadingOf(const CsvReader& csv) {
    return {csv.byteOrderMark() || csv.validUtf8()};
}

// The names as the file has them, into the code page by the file's text reading.
std::vector<std::string> namesOf(std::vector<std::string> texts, TextReading reading,
                                 ImportNotes& notes) {
    if (!reading.utf8) {
        notes.encoding = QStringLiteral("Windows-1252");
        return texts;  // the code page holds them byte for byte
    }
    for (std::string& text : texts) text = NameFromUtf8(text, notes);
    return texts;
}

// Whether field is the column name, in any case, blanks around it ignored.
bool isColumn(std::string_view field, std::string_view name) {
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    if (field.size() != name.size()) return false;
    for (std::size_t i = 0; i < name.size(); ++i) {
        char ch = field[i];
        if (ch >= 'A' && ch <= 'Z') ch = char(ch - 'A' + 'a');
        if (ch != name[i]) return false;
    }
    return true;
}

// Each field of the header; the first of a name counts.
void findColumn(const std::vector<std::string_view>& fields, std::string_view name,
                std::optional<std::size_t>* column) {
    for (std::size_t i = 0; i < fields.size() && !*column; ++i)
        if (isColumn(fields[i], name)) *column = i;
}

constexpr std::string_view kUndirected = "undirected";

}  // namespace

void WriteCsvMatrix(LineWriter& file, const WeightMatrix& weights,
                    const std::vector<std::string>& names) {
    const int n = weights.size();
    // A name that is its own field is not copied, however long it is.
    std::vector<std::string> converted(names.size());
    std::vector<std::string_view> fields(names.size());
    for (std::size_t k = 0; k < names.size(); ++k) {
        if (IsOwnCsvField(names[k], kSeparator)) {
            fields[k] = names[k];
        } else {
            converted[k] = CsvNameField(names[k], kSeparator);
            fields[k] = converted[k];
        }
    }
    for (const std::string_view field : fields) {
        file.write(";");
        file.write(field);
    }
    file.write("\n");
    // The name, then ";" and eleven characters per value at most, then LF.
    std::size_t longestField = 0;
    for (const std::string_view field : fields) longestField = std::max(longestField, field.size());
    const std::size_t lineRoom = longestField + std::size_t(n) * 12 + 1;
    WriteLinesInParallel(file, n, lineRoom, [&](int r, char* out) {
        const std::string_view field = fields[std::size_t(r)];
        out = std::copy(field.begin(), field.end(), out);
        const int32_t* row = weights.row(r);
        for (int c = 0; c < n; ++c) {
            *out++ = kSeparator;
            out = IntToChars(row[c], out);
        }
        *out++ = '\n';
        return out;
    });
}

ForeignGraph ReadCsvMatrix(ByteSource& source) {
    std::vector<std::string> names;  // as the file has them
    bool defaultNames = false;
    ForeignGraph graph;
    TextReading reading;
    {
        CsvReader csv(source);
        if (!csv.next()) return incompatible();
        csv.setSeparator(csv.findSeparator());
        // One field more than the largest matrix can have with its corner.
        const std::size_t limit = std::size_t(kMaxNodes) + 2;
        const std::vector<std::string_view>& first = csv.fields(limit);
        if (csv.truncated()) return incompatible();
        const bool corner = first[0].empty();
        const bool nameRow = corner ||
                             std::any_of(first.begin() + 1, first.end(),
                                         [](std::string_view f) { return !isInteger(f); }) ||
                             (first.size() == 1 && !isInteger(first[0]));
        int n = 0;
        bool nameColumn = corner;
        bool haveRow = true;
        if (nameRow) {
            n = int(first.size()) - (corner ? 1 : 0);
            if (n < kMinNodes || n > kMaxNodes) return incompatible();
            names.assign(first.begin() + (corner ? 1 : 0), first.end());
            haveRow = csv.next();
            if (haveRow && !corner) {
                // A name column without the corner: a row of one field more than names.
                const std::vector<std::string_view>& row = csv.fields(std::size_t(n) + 2);
                nameColumn = int(row.size()) == n + 1;
            }
        } else {
            nameColumn = !isInteger(first[0]);
            n = int(first.size()) - (nameColumn ? 1 : 0);
            if (n < kMinNodes || n > kMaxNodes) return incompatible();
        }
        const bool namesFromColumn = !nameRow;
        defaultNames = namesFromColumn && !nameColumn;
        if (namesFromColumn && nameColumn) names.resize(std::size_t(n));

        graph.weights = WeightMatrix::zeroed(n);
        const int r = haveRow ? MatrixRows(csv, nameColumn, graph.weights,
                                           namesFromColumn && nameColumn ? &names : nullptr)
                                    .read()
                              : 0;
        if (r < n) throwFormat(QStringLiteral("Die Matrix hat %1 statt %2 Zeilen").arg(r).arg(n));
        reading = textReadingOf(csv);
    }
    graph.names = defaultNames ? DefaultNames(graph.weights.size())
                               : namesOf(std::move(names), reading, graph.notes);
    return graph;
}

bool EdgesByNumber(const std::vector<std::string>& names) {
    std::unordered_set<std::string_view> seen;
    for (const std::string& name : names) {
        if (name.empty() || isInteger(name) || !seen.insert(name).second) return true;
    }
    return false;
}

EdgeListColumns EdgeListColumnsOf(const std::vector<std::string_view>& header) {
    EdgeListColumns columns;
    findColumn(header, "source", &columns.source);
    findColumn(header, "target", &columns.target);
    findColumn(header, "weight", &columns.weight);
    findColumn(header, "type", &columns.type);
    return columns;
}

bool IsCsvEdgeList(ByteSource& source) {
    CsvReader csv(source);
    if (!csv.next()) return false;
    csv.setSeparator(csv.findSeparator());
    const EdgeListColumns columns = EdgeListColumnsOf(csv.fields(kHeaderFields));
    return columns.source && columns.target;
}

void WriteCsvEdges(LineWriter& file, const WeightMatrix& weights,
                   const std::vector<std::string>& names) {
    const int n = weights.size();
    std::vector<std::string> nodes;
    nodes.reserve(std::size_t(n));
    const bool byNumber = EdgesByNumber(names);
    for (int k = 0; k < n; ++k)
        nodes.push_back(byNumber ? IntToStr(k + 1)
                                 : CsvNameField(names[std::size_t(k)], kSeparator));
    // A symmetric matrix is an undirected graph: each pair once, marked so.
    const bool undirected = IsSymmetric(weights);
    file.write(undirected ? "Source;Target;Weight;Type\n" : "Source;Target;Weight\n");
    for (int r = 0; r < n; ++r) {
        const int32_t* row = weights.row(r);
        const std::string& source = nodes[std::size_t(r)];
        for (int c = undirected ? r : 0; c < n; ++c) {
            if (row[c] == 0) continue;
            const std::string& target = nodes[std::size_t(c)];
            char* out = file.reserve(source.size() + target.size() + 26);
            out = std::copy(source.begin(), source.end(), out);
            *out++ = kSeparator;
            out = std::copy(target.begin(), target.end(), out);
            *out++ = kSeparator;
            out = IntToChars(row[c], out);
            if (undirected) out = std::copy_n(";Undirected", 11, out);
            *out++ = '\n';
            file.advance(out);
        }
    }
}

ForeignGraph ReadCsvEdges(ByteSource& source) {
    EdgeCollector edges;
    TextReading reading;
    {
        CsvReader csv(source);
        if (!csv.next()) return incompatible();
        csv.setSeparator(csv.findSeparator());
        // Without a header: source, target and weight, in this order.
        std::size_t sourceColumn = 0, targetColumn = 1, weightColumn = 2;
        std::size_t typeColumn = std::size_t(-1);
        bool haveRow = true;
        const EdgeListColumns columns = EdgeListColumnsOf(csv.fields(kHeaderFields));
        if (columns.source || columns.target || columns.weight) {
            if (!columns.source || !columns.target) {
                const QString missing = columns.source ? QStringLiteral("keine Spalte „Target“")
                                        : columns.target
                                            ? QStringLiteral("keine Spalte „Source“")
                                            : QStringLiteral("keine Spalten „Source“ und „Target“");
                throwFormat(QStringLiteral("Zeile 1 der Kantenliste nennt %1").arg(missing));
            }
            sourceColumn = *columns.source;
            targetColumn = *columns.target;
            weightColumn = columns.weight.value_or(std::size_t(-1));
            typeColumn = columns.type.value_or(std::size_t(-1));
            haveRow = csv.next();
        }
        const std::size_t nodeColumns = std::max(sourceColumn, targetColumn) + 1;
        std::size_t used = nodeColumns;
        for (const std::size_t column : {weightColumn, typeColumn})
            if (column != std::size_t(-1)) used = std::max(used, column + 1);
        try {
            for (; haveRow; haveRow = csv.next()) {
                const int line = csv.lineNumber();
                const std::vector<std::string_view>& fields = csv.fields(used);
                if (fields.size() < nodeColumns)
                    throwFormat(QStringLiteral("Zeile %1 nennt nicht Quelle und Ziel einer Kante")
                                    .arg(line));
                const std::string_view weightText =
                    weightColumn < fields.size() ? fields[weightColumn] : std::string_view();
                const int32_t weight =
                    weightText.empty() ? 1 : ForeignWeightInLine(weightText, line);
                const int s = edges.intern(fields[sourceColumn], line);
                const int t = edges.intern(fields[targetColumn], line);
                edges.add(s, t, weight);
                if (typeColumn < fields.size() && s != t &&
                    isColumn(fields[typeColumn], kUndirected))
                    edges.add(t, s, weight);
            }
        } catch (const EdgeCollector::TooManyNodes&) {
            return incompatible();
        }
        reading = textReadingOf(csv);
    }
    const int count = edges.idCount();
    if (count == 0) return incompatible();
    std::vector<int> position(static_cast<std::size_t>(count));
    bool byNumber = true;
    for (int i = 0; i < count && byNumber; ++i) byNumber = isInteger(edges.id(i));
    ForeignGraph graph;
    int n = count;
    if (byNumber) {
        // Numbered from 1, or from 0 when a node has the number 0.
        std::vector<int32_t> numbers(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) numbers[std::size_t(i)] = *TryStrToInt(edges.id(i));
        const auto lowest = std::min_element(numbers.begin(), numbers.end());
        if (*lowest < 0)
            throwFormat(QStringLiteral("Knotennummer %1 in Zeile %2 ist negativ")
                            .arg(*lowest)
                            .arg(edges.firstLine(int(lowest - numbers.begin()))));
        const int32_t first = *lowest == 0 ? 0 : 1;
        n = 0;
        for (int i = 0; i < count; ++i) {
            const int32_t number = numbers[std::size_t(i)];
            if (number - first >= kMaxNodes) return incompatible();
            position[std::size_t(i)] = number - first;
            n = std::max(n, int(number - first) + 1);
        }
        if (first == 0) {
            for (int k = 0; k < n; ++k) graph.names.push_back(IntToStr(k));
        } else {
            graph.names = DefaultNames(n);
        }
    } else {
        std::vector<std::string> ids;
        ids.reserve(std::size_t(count));
        for (int i = 0; i < count; ++i) {
            position[std::size_t(i)] = i;
            ids.push_back(edges.takeId(i));
        }
        graph.names = namesOf(std::move(ids), reading, graph.notes);
    }
    graph.weights = edges.build(n, position);
    return graph;
}
