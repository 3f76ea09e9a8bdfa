/*
 * Builds the table of measures by node and turns it into text for display, for tab-separated text
 * and for a CSV file. It is filled in two stages: degrees, strengths and components first, then
 * the costly measures, whose columns stay empty until the last of them is stored. All vectors are
 * indexed by node, which is also the row. The exports take each cell from the same text function
 * as the display, but with full digits, and differ in how they treat separators within a field.
 */
#include "analysis/NodeTable.h"

#include <algorithm>
#include <cmath>

#include "analysis/Centrality.h"
#include "analysis/Connectivity.h"
#include "document/WorkerPool.h"
#include "textfiles/SafeFileWriter.h"

// Repeats the step from equal ranks until they settle. Weights count by their absolute value, so a
// negative edge passes on rank like a positive one.
std::vector<double> PageRank(const AnalysisGraph& graph, const AnalysisControl* control) {
    const std::size_t n = std::size_t(graph.nodes);
    if (n == 0) return {};
    // The share of each edge in its row's weight, kept by column: a step gathers
    // each node's rank from the edges into it, every node on its own, in parts on
    // the worker pool.
    std::vector<double> rowWeight(n, 0.0);
    // Counts the edges into column c at c + 1, so that the sums below make into[c] to into[c + 1]
    // the range of c's edges. Targets 1, 2, 1 among three nodes count as 0, 0, 2, 1 and add up to
    // 0, 0, 2, 3.
    std::vector<int64_t> into(n + 1, 0);
    for (std::size_t r = 0; r < n; ++r)
        for (int64_t e = graph.offsets[r]; e < graph.offsets[r + 1]; ++e) {
            rowWeight[r] += std::abs(double(graph.weights[std::size_t(e)]));
            ++into[std::size_t(graph.targets[std::size_t(e)]) + 1];
        }
    for (std::size_t c = 0; c < n; ++c) into[c + 1] += into[c];
    std::vector<int> sources(graph.edgeCount());
    std::vector<double> shares(graph.edgeCount());
    // The next free place in each column; into itself must stay as it is for the steps.
    std::vector<int64_t> next(into.begin(), into.end() - 1);
    for (std::size_t r = 0; r < n; ++r)
        for (int64_t e = graph.offsets[r]; e < graph.offsets[r + 1]; ++e) {
            const std::size_t at = std::size_t(next[std::size_t(graph.targets[std::size_t(e)])]++);
            sources[at] = int(r);
            shares[at] = std::abs(double(graph.weights[std::size_t(e)])) / rowWeight[r];
        }
    constexpr double kAlpha = 0.85;
    std::vector<double> rank(n, 1.0 / double(n)), stepped(n);
    // Until a step changes the ranks (which add up to 1) by less than rounding does.
    for (int step = 0; step < 10000; ++step) {
        if (control) control->check();
        double dangling = 0;
        for (std::size_t v = 0; v < n; ++v)
            if (rowWeight[v] == 0) dangling += rank[v];
        // A node without edges out hands its rank to all nodes alike.
        const double base = (kAlpha * dangling + (1 - kAlpha)) / double(n);
        WorkerPool::ForRanges(n, 256, [&](std::size_t begin, std::size_t end) {
            for (std::size_t c = begin; c < end; ++c) {
                double gathered = 0;
                for (int64_t e = into[c]; e < into[c + 1]; ++e)
                    gathered += rank[std::size_t(sources[std::size_t(e)])] * shares[std::size_t(e)];
                // Every node reads the old ranks and writes its own entry, so the parts need no
                // lock, and its sum runs in the same order however the nodes are divided.
                stepped[c] = kAlpha * gathered + base;
            }
        });
        double change = 0;
        for (std::size_t v = 0; v < n; ++v) change += std::abs(stepped[v] - rank[v]);
        // Swapped before the test, so that rank holds the newest step when the loop ends.
        rank.swap(stepped);
        if (change < 1e-15) break;
    }
    return rank;
}

// For each column the row with the longest text as displayed, counted in characters rather than
// drawn width. Among equals the first row wins: "Ab", "Abc", "Xyz" gives row 1. Without rows the
// entries stay 0, which is then no valid row.
std::vector<int> WidestRows(const NodeTable& table) {
    std::vector<int> widest(NodeTable::ColumnCount, 0);
    WorkerPool::ForEach(widest.size(), [&](std::size_t column) {
        qsizetype longest = -1;
        for (int row = 0; row < table.rows(); ++row) {
            const qsizetype length = table.text(row, int(column), false).size();
            if (length > longest) {
                longest = length;
                widest[column] = row;
            }
        }
    });
    return widest;
}

// The titles are matched to the cells by position alone, so their order must be that of the column
// numbers.
QStringList NodeTableHeader() {
    return {QStringLiteral("Nr"),
            QStringLiteral("Name"),
            QStringLiteral("Eingangsgrad"),
            QStringLiteral("Ausgangsgrad"),
            QStringLiteral("Eingangsstärke"),
            QStringLiteral("Ausgangsstärke"),
            QStringLiteral("Komponente"),
            QStringLiteral("starke Komponente"),
            QStringLiteral("Nähe"),
            QStringLiteral("Zwischenzentralität"),
            QStringLiteral("PageRank"),
            QStringLiteral("Gemeinschaft")};
}

NodeTable CheapNodeTable(const AnalysisGraph& graph) {
    const std::size_t n = std::size_t(graph.nodes);
    NodeTable table;
    table.names = graph.names;
    table.inDegree.assign(n, 0);
    table.outDegree.assign(n, 0);
    table.inStrength.assign(n, 0);
    table.outStrength.assign(n, 0);
    for (std::size_t r = 0; r < n; ++r) {
        table.outDegree[r] = int(graph.offsets[r + 1] - graph.offsets[r]);
        for (int64_t e = graph.offsets[r]; e < graph.offsets[r + 1]; ++e) {
            const std::size_t c = std::size_t(graph.targets[std::size_t(e)]);
            const int32_t w = graph.weights[std::size_t(e)];
            // Strengths add the weights with their sign, unlike PageRank: 3 and -3 give 0. A loop
            // counts in both the in and the out values of its node.
            table.outStrength[r] += w;
            table.inStrength[c] += w;
            ++table.inDegree[c];
        }
    }
    table.component = WeakComponents(graph).of;
    table.strongComponent = StrongComponents(graph).of;
    return table;
}

// The graph must be the one the table was made from, as its rows index the new vectors.
void AddMeasures(NodeTable& table, const AnalysisGraph& graph, AnalysisControl* control) {
    Centralities centralities = ComputeCentralities(graph, control);
    table.pageRank = PageRank(graph, control);
    table.community = FindCommunities(graph, control).of;
    table.closeness = std::move(centralities.closeness);
    table.betweenness = std::move(centralities.betweenness);
    // Set last: when a measure is cancelled and throws, the flag is left as it was, and a table
    // without measures does not show a half-filled set.
    table.hasMeasures = true;
}

namespace {

// A measure with a decimal comma, as German spreadsheets read it.
QString measureText(double value, bool full) {
    // 17 digits are enough to read back exactly the same double; 6 are for display. 0.25 becomes
    // "0,25".
    return QString::number(value, 'g', full ? 17 : 6).replace(u'.', u',');
}

}  // namespace

QString NodeTable::text(int row, int column, bool full) const {
    const std::size_t r = std::size_t(row);
    switch (column) {
        case Number:
            return QString::number(row + 1);
        case Name:
            return names[r];
        case InDegree:
            return QString::number(inDegree[r]);
        case OutDegree:
            return QString::number(outDegree[r]);
        case InStrength:
            return QString::number(inStrength[r]);
        case OutStrength:
            return QString::number(outStrength[r]);
        case Component:
            return QString::number(component[r]);
        case StrongComponent:
            return QString::number(strongComponent[r]);
    }
    // The measures' vectors may still be empty here, so they must not be indexed before this test.
    if (!hasMeasures) return {};
    switch (column) {
        case Closeness:
            return measureText(closeness[r], full);
        case Betweenness:
            return measureText(betweenness[r], full);
        case PageRankColumn:
            return measureText(pageRank[r], full);
        case Community:
            return QString::number(community[r]);
    }
    return {};
}

// The same columns as values rather than text. The name, an unknown column and a measure not yet
// computed give 0, which cannot be told from a real 0.
double NodeTable::number(int row, int column) const {
    const std::size_t r = std::size_t(row);
    switch (column) {
        case Number:
            return row + 1;
        case InDegree:
            return inDegree[r];
        case OutDegree:
            return outDegree[r];
        case InStrength:
            return double(inStrength[r]);
        case OutStrength:
            return double(outStrength[r]);
        case Component:
            return component[r];
        case StrongComponent:
            return strongComponent[r];
    }
    if (!hasMeasures) return 0;
    switch (column) {
        case Closeness:
            return closeness[r];
        case Betweenness:
            return betweenness[r];
        case PageRankColumn:
            return pageRank[r];
        case Community:
            return community[r];
    }
    return 0;
}

namespace {

QString csvField(const QString& text) {
    if (!text.contains(u';') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    // Quotes within the field are doubled so that they don't end it: A;"B" becomes "A;""B""".
    return u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
}

QString tsvField(QString text) {
    // A tab or line break inside a name would split the line.
    return text.replace(u'\t', u' ').replace(u'\n', u' ').replace(u'\r', u' ');
}

template <typename Field>
QString lineOf(const QStringList& cells, Field field, QChar separator) {
    // The separator stands between cells, with none after the last; the caller adds the line's
    // end.
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0) line += separator;
        line += field(cells[i]);
    }
    return line;
}

QStringList rowCells(const NodeTable& table, int row) {
    QStringList cells;
    for (int c = 0; c < NodeTable::ColumnCount; ++c) cells << table.text(row, c, true);
    return cells;
}

// The lines of rows (every row when none is given), each ended by end, in parts on
// the worker pool: 9999 rows of twelve fields took the GUI thread 18 ms on one core.
template <typename Field>
QString rowLines(const NodeTable& table, const std::vector<int>& rows, Field field, QChar separator,
                 QStringView end) {
    const std::size_t count = rows.empty() ? std::size_t(table.rows()) : rows.size();
    constexpr std::size_t kRowsAtOnce = 500;
    // At least one part, even without rows, and no more than there are workers. 9999 rows would
    // make 19 parts; with 8 workers they make 8, the first holding rows 0 to 1248. Fewer than 1000
    // rows stay in one part.
    const std::size_t parts =
        std::clamp<std::size_t>(count / kRowsAtOnce, 1, std::size_t(WorkerPool::WorkerCount()));
    std::vector<QString> pieces(parts);
    WorkerPool::ForEach(parts, [&](std::size_t p) {
        // Each part starts where the one before it ends, so no row is lost or doubled, and joining
        // the pieces by number keeps the order of the rows.
        for (std::size_t k = count * p / parts; k < count * (p + 1) / parts; ++k) {
            pieces[p] += lineOf(rowCells(table, rows.empty() ? int(k) : rows[k]), field, separator);
            pieces[p] += end;
        }
    });
    QString text;
    for (const QString& piece : pieces) text += piece;
    return text;
}

}  // namespace

QString NodeTableTsv(const NodeTable& table, const std::vector<int>& rows) {
    return lineOf(NodeTableHeader(), tsvField, u'\t') + u'\n' +
           rowLines(table, rows, tsvField, u'\t', u"\n");
}

void WriteNodeTableCsv(const std::string& path, const NodeTable& table) {
    SafeFileWriter writer(path);
    writer.writeLine(lineOf(NodeTableHeader(), csvField, u';').toUtf8().toStdString());
    writer.write(rowLines(table, {}, csvField, u';', u"\r\n").toUtf8().toStdString());
    // Comes after both writes, so an exception in either leaves the function without a commit.
    writer.commit();
}
