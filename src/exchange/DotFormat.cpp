#include "exchange/DotFormat.h"

#include "document/IntegerText.h"
#include "document/WeightMatrix.h"
#include "exchange/GraphMl.h"
#include "textfiles/LineWriter.h"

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

void WriteDot(LineWriter& file, const WeightMatrix& weights,
              const std::vector<std::string>& names) {
    const int n = weights.size();
    file.write("digraph G {\n");
    // Control characters in names as in GraphML, as the symbols that show them.
    for (int k = 0; k < n; ++k) {
        file.write("  n" + IntToStr(k) +
                   " [label=" + dotString(NameToXmlText(names[std::size_t(k)])) + "];\n");
    }
    for (int r = 0; r < n; ++r) {
        const int32_t* row = weights.row(r);
        for (int c = 0; c < n; ++c) {
            if (row[c] == 0) continue;
            file.write("  n" + IntToStr(r) + " -> n" + IntToStr(c) + " [label=\"" +
                       IntToStr(row[c]) + "\"];\n");
        }
    }
    file.write("}\n");
}
