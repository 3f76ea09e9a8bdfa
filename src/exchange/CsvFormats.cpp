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

[[noreturn]] void throwWrongCount(int line, int got, int n) {
    ThrowFormatError(
        QStringLiteral("Zeile %1 enthält %2 statt %3 Werte").arg(line).arg(got).arg(n));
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
                    ThrowFormatError(QStringLiteral("Zeile %1: die Matrix hat nur %2 Zeilen")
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

// Where the edge list's fields stand; a column that is not there is -1.
struct EdgeColumns {
    std::size_t source = 0;
    std::size_t target = 1;
    std::size_t weight = 2;
    std::size_t type = std::size_t(-1);
    std::size_t nodes() const { return std::max(source, target) + 1; }
    std::size_t used() const {
        std::size_t used = nodes();
        for (const std::size_t column : {weight, type})
            if (column != std::size_t(-1)) used = std::max(used, column + 1);
        return used;
    }
};

// One line of the edge list, parsed: its fields as the columns name them.
struct EdgeFields {
    std::string_view source;
    std::string_view target;
    int32_t weight;
    bool undirected;
};

EdgeFields parseEdge(const std::vector<std::string_view>& fields, const EdgeColumns& columns,
                     int line) {
    if (fields.size() < columns.nodes())
        ThrowFormatError(
            QStringLiteral("Zeile %1 nennt nicht Quelle und Ziel einer Kante").arg(line));
    const std::string_view weightText =
        columns.weight < fields.size() ? fields[columns.weight] : std::string_view();
    const int32_t weight = weightText.empty() ? 1 : ForeignWeightInLine(weightText, line);
    const bool undirected =
        columns.type < fields.size() && isColumn(fields[columns.type], kUndirected);
    return {fields[columns.source], fields[columns.target], weight, undirected};
}

void addEdge(EdgeCollector& edges, int s, int t, const EdgeFields& edge) {
    edges.add(s, t, edge.weight);
    if (edge.undirected && s != t) edges.add(t, s, edge.weight);
}

// The edge list's rows, read in chunks as the matrix's are: while the worker pool
// parses the rows of one chunk in pieces, each piece naming its nodes by ids of
// its own, the reader gathers the next. The pieces' ids then become the
// collector's row by row in file order, so that the nodes, their order, their
// first lines and the first error come as from one pass over the rows.
class EdgeRows {
public:
    EdgeRows(CsvReader& csv, const EdgeColumns& columns, EdgeCollector& edges)
        : csv_(csv), separator_(csv.separator()), columns_(columns), edges_(edges) {}

    // From the reader's present record on.
    void read() {
        Chunk* parsing = &chunks_[0];
        Chunk* gathering = &chunks_[1];
        gather(*parsing);
        while (!parsing->rows.empty()) {
            cut(*parsing);
            WorkerPool::ForEach(
                parsing->pieces.size(), [&](std::size_t i) { parse(*parsing, parsing->pieces[i]); },
                [&] { gather(*gathering); });
            merge(*parsing);
            std::swap(parsing, gathering);
        }
        if (failure_) std::rethrow_exception(failure_);
    }

private:
    struct Row {
        uint32_t start;  // in the chunk's text
        uint32_t size;   // of a record without quotes; else its fields' index, quoted
        int line;
        bool plain;
    };
    struct LocalEdge {
        int source;  // the piece's ids
        int target;
        int32_t weight;
        bool undirected;
    };
    struct Piece {
        std::size_t begin;  // rows of the chunk
        std::size_t end;
        std::vector<LocalEdge> edges;  // one per row, up to a failure
        std::vector<std::string_view> ids;
        std::vector<int> idLines;
        std::exception_ptr failure;  // of the row after the last edge
    };
    struct Chunk {
        std::string text;
        std::vector<Row> rows;
        std::vector<std::vector<std::string>> quoted;  // the fields of records with quotes
        std::vector<Piece> pieces;
    };

    void gather(Chunk& chunk) {
        chunk.text.clear();
        chunk.rows.clear();
        chunk.quoted.clear();
        std::size_t bytes = 0;  // of the records, with quotes or without
        try {
            // A record longer than a chunk has a chunk of its own.
            while (more_ &&
                   (chunk.rows.empty() || bytes + csv_.raw().size() <= WorkerPool::ChunkBytes())) {
                bytes += csv_.raw().size();
                Row row{uint32_t(chunk.text.size()), 0, csv_.lineNumber(), csv_.plain()};
                if (row.plain) {
                    row.size = uint32_t(csv_.raw().size());
                    chunk.text.append(csv_.raw());
                } else {
                    const std::vector<std::string_view>& fields = csv_.fields(columns_.used());
                    row.size = uint32_t(chunk.quoted.size());
                    chunk.quoted.emplace_back(fields.begin(), fields.end());
                }
                chunk.rows.push_back(row);
                more_ = csv_.next();
            }
        } catch (...) {
            failure_ = std::current_exception();
            more_ = false;
        }
    }

    void cut(Chunk& chunk) {
        const std::size_t rows = chunk.rows.size();
        const std::size_t count =
            std::clamp<std::size_t>(rows / 256, 1, std::size_t(WorkerPool::WorkerCount()) * 2);
        chunk.pieces.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            Piece& piece = chunk.pieces[i];
            piece.begin = rows * i / count;
            piece.end = rows * (i + 1) / count;
            piece.edges.clear();
            piece.ids.clear();
            piece.idLines.clear();
            piece.failure = nullptr;
        }
    }

    void parse(const Chunk& chunk, Piece& piece) const {
        // The piece's own ids by open addressing: a slot holds id + 1, 0 when free.
        // No more than kMaxNodes + 1 of them matter: that many already fail the file.
        const std::size_t most =
            std::min<std::size_t>(2 * (piece.end - piece.begin), std::size_t(kMaxNodes) + 1);
        std::size_t size = 16;
        while (size < 2 * most) size *= 2;
        std::vector<uint32_t> table(size);
        std::vector<uint32_t> hashes(size);
        const auto local = [&](std::string_view id, int line) {
            const uint32_t h = IdHash(id);
            std::size_t slot = h & (size - 1);
            for (; table[slot] != 0; slot = (slot + 1) & (size - 1))
                if (hashes[slot] == h && piece.ids[table[slot] - 1] == id)
                    return int(table[slot] - 1);
            if (piece.ids.size() > std::size_t(kMaxNodes)) return -1;
            piece.ids.push_back(id);
            piece.idLines.push_back(line);
            table[slot] = uint32_t(piece.ids.size());
            hashes[slot] = h;
            return int(piece.ids.size()) - 1;
        };
        std::vector<std::string_view> fields;
        try {
            for (std::size_t r = piece.begin; r < piece.end; ++r) {
                const Row& row = chunk.rows[r];
                fields.clear();
                if (row.plain) {
                    splitPlain(std::string_view(chunk.text).substr(row.start, row.size), fields);
                } else {
                    const std::vector<std::string>& quoted = chunk.quoted[row.size];
                    fields.assign(quoted.begin(), quoted.end());
                }
                const EdgeFields edge = parseEdge(fields, columns_, row.line);
                const int s = local(edge.source, row.line);
                const int t = local(edge.target, row.line);
                // More ids than a file may hold: the merge fails before this row.
                if (s < 0 || t < 0) return;
                piece.edges.push_back({s, t, edge.weight, edge.undirected});
            }
        } catch (...) {
            piece.failure = std::current_exception();
        }
    }

    void merge(Chunk& chunk) {
        std::vector<int> global;
        for (Piece& piece : chunk.pieces) {
            global.assign(piece.ids.size(), -1);
            const auto id = [&](int k) {
                int& g = global[std::size_t(k)];
                if (g < 0)
                    g = edges_.intern(piece.ids[std::size_t(k)], piece.idLines[std::size_t(k)]);
                return g;
            };
            for (const LocalEdge& e : piece.edges) {
                const int s = id(e.source);
                const int t = id(e.target);
                edges_.add(s, t, e.weight);
                if (e.undirected && s != t) edges_.add(t, s, e.weight);
            }
            if (piece.failure) std::rethrow_exception(piece.failure);
        }
    }

    // The fields of a record without quotes, as many as the columns use.
    void splitPlain(std::string_view raw, std::vector<std::string_view>& fields) const {
        const char sep = separator_;
        const std::size_t limit = columns_.used();
        std::size_t from = 0;
        while (fields.size() < limit) {
            const std::size_t at = raw.find(sep, from);
            fields.push_back(raw.substr(from, at == std::string_view::npos ? at : at - from));
            if (at == std::string_view::npos) break;
            from = at + 1;
        }
    }

    CsvReader& csv_;
    const char separator_;
    const EdgeColumns columns_;
    EdgeCollector& edges_;
    Chunk chunks_[2];
    bool more_ = true;
    std::exception_ptr failure_;
};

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
        if (!csv.next()) return ForeignGraph::incompatible();
        csv.setSeparator(csv.findSeparator());
        // One field more than the largest matrix can have with its corner.
        const std::size_t limit = std::size_t(kMaxNodes) + 2;
        const std::vector<std::string_view>& first = csv.fields(limit);
        if (csv.truncated()) return ForeignGraph::incompatible();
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
            if (n < kMinNodes || n > kMaxNodes) return ForeignGraph::incompatible();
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
            if (n < kMinNodes || n > kMaxNodes) return ForeignGraph::incompatible();
        }
        const bool namesFromColumn = !nameRow;
        defaultNames = namesFromColumn && !nameColumn;
        if (namesFromColumn && nameColumn) names.resize(std::size_t(n));

        graph.weights = WeightMatrix::zeroed(n);
        const int r = haveRow ? MatrixRows(csv, nameColumn, graph.weights,
                                           namesFromColumn && nameColumn ? &names : nullptr)
                                    .read()
                              : 0;
        if (r < n)
            ThrowFormatError(QStringLiteral("Die Matrix hat %1 statt %2 Zeilen").arg(r).arg(n));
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

void WriteCsvEdges(LineWriter& file, const WeightRows& weights,
                   const std::vector<std::string>& names) {
    const int n = weights.size();
    std::vector<std::string> nodes;
    nodes.reserve(std::size_t(n));
    const bool byNumber = EdgesByNumber(names);
    for (int k = 0; k < n; ++k)
        nodes.push_back(byNumber ? IntToStr(k + 1)
                                 : CsvNameField(names[std::size_t(k)], kSeparator));
    // A symmetric matrix is an undirected graph: each pair once, marked so.
    const bool undirected = weights.isSymmetric();
    file.write(undirected ? "Source;Target;Weight;Type\n" : "Source;Target;Weight\n");
    for (int r = 0; r < n; ++r) {
        const std::string& source = nodes[std::size_t(r)];
        weights.forEach(r, undirected ? r : 0, [&](int c, int32_t weight) {
            const std::string& target = nodes[std::size_t(c)];
            char* out = file.reserve(source.size() + target.size() + 26);
            out = std::copy(source.begin(), source.end(), out);
            *out++ = kSeparator;
            out = std::copy(target.begin(), target.end(), out);
            *out++ = kSeparator;
            out = IntToChars(weight, out);
            if (undirected) out = std::copy_n(";Undirected", 11, out);
            *out++ = '\n';
            file.advance(out);
        });
    }
}

ForeignGraph ReadCsvEdges(ByteSource& source, GraphStorage storage) {
    EdgeCollector edges(storage);
    TextReading reading;
    {
        CsvReader csv(source);
        if (!csv.next()) return ForeignGraph::incompatible();
        csv.setSeparator(csv.findSeparator());
        // Without a header: source, target and weight, in this order.
        EdgeColumns columns;
        bool haveRow = true;
        const EdgeListColumns named = EdgeListColumnsOf(csv.fields(kHeaderFields));
        if (named.source || named.target || named.weight) {
            if (!named.source || !named.target) {
                const QString missing = named.source ? QStringLiteral("keine Spalte „Target“")
                                        : named.target
                                            ? QStringLiteral("keine Spalte „Source“")
                                            : QStringLiteral("keine Spalten „Source“ und „Target“");
                ThrowFormatError(QStringLiteral("Zeile 1 der Kantenliste nennt %1").arg(missing));
            }
            columns.source = *named.source;
            columns.target = *named.target;
            columns.weight = named.weight.value_or(std::size_t(-1));
            columns.type = named.type.value_or(std::size_t(-1));
            haveRow = csv.next();
        }
        try {
            if (!haveRow) {
            } else if (WorkerPool::WorkerCount() > 2 || WorkerPool::ChunkingForced()) {
                // Two threads gain nothing here: gathering the records and
                // merging the pieces on this one weigh as much as the parsing.
                EdgeRows(csv, columns, edges).read();
            } else {
                for (; haveRow; haveRow = csv.next()) {
                    const int line = csv.lineNumber();
                    const EdgeFields edge = parseEdge(csv.fields(columns.used()), columns, line);
                    const int s = edges.intern(edge.source, line);
                    const int t = edges.intern(edge.target, line);
                    addEdge(edges, s, t, edge);
                }
            }
        } catch (const EdgeCollector::TooManyNodes&) {
            return ForeignGraph::incompatible();
        }
        reading = textReadingOf(csv);
    }
    const int count = edges.idCount();
    if (count == 0) return ForeignGraph::incompatible();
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
            ThrowFormatError(QStringLiteral("Knotennummer %1 in Zeile %2 ist negativ")
                                 .arg(*lowest)
                                 .arg(edges.firstLine(int(lowest - numbers.begin()))));
        const int32_t first = *lowest == 0 ? 0 : 1;
        n = 0;
        for (int i = 0; i < count; ++i) {
            const int32_t number = numbers[std::size_t(i)];
            if (number - first >= kMaxNodes) return ForeignGraph::incompatible();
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
    graph.storage = storage;
    if (storage == GraphStorage::Sparse)
        graph.edges = edges.buildSparse(n, position);
    else
        graph.weights = edges.build(n, position);
    return graph;
}
