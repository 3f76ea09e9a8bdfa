#include "exchange/DotFormat.h"

#include <algorithm>
#include <string_view>

#include "document/IntegerText.h"
#include "exchange/GraphMl.h"
#include "exchange/SparseGraph.h"
#include "textfiles/ParallelLines.h"
#include "textfiles/SafeFileWriter.h"

namespace {

// A DOT string: quotes and backslashes escaped, a line end as Graphviz's "\n".
std::string dotString(const QString& text) {
    std::string out = "\"";
    for (const char ch : text.toUtf8()) {
        if (ch == '"' || ch == '\\') out.push_back('\\');
        if (ch == '\n') {
            out += "\\n";
            continue;
        }
        out.push_back(ch);
    }
    out.push_back('"');
    return out;
}

}  // namespace

void WriteDot(SafeFileWriter& file, const WeightRows& weights,
              const std::vector<std::string>& names) {
    const int n = weights.size();
    // A symmetric matrix is an undirected graph, one edge per pair.
    const bool undirected = weights.isSymmetric();
    file.write(undirected ? "graph G {\n" : "digraph G {\n");
    const std::string_view arrow = undirected ? " -- n" : " -> n";
    // Control characters in names as in GraphML, as the symbols that show them.
    for (int k = 0; k < n; ++k) {
        file.write("  n" + IntToStr(k) +
                   " [label=" + dotString(NameToXmlText(names[std::size_t(k)])) + "];\n");
    }
    // A row's edges, each "  n<r> -> n<c> [label="<w>"];" and LF: at most 48 bytes.
    const auto put = [](char* out, std::string_view text) {
        return std::copy(text.begin(), text.end(), out);
    };
    WriteLinesInParallel(file, n, std::size_t(n) * 48, [&](int r, char* out) {
        weights.forEach(r, undirected ? r : 0, [&](int c, int32_t weight) {
            out = IntToChars(r, put(out, "  n"));
            out = IntToChars(c, put(out, arrow));
            out = IntToChars(weight, put(out, " [label=\""));
            out = put(out, "\"];\n");
        });
        return out;
    });
    file.write("}\n");
}
