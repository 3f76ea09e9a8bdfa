/*
 * Carries out the analysis commands for the command line and returns status, output and message as
 * one CommandOutput. Each command runs inside guarded, which turns the expected exceptions into
 * status 1, and begins with readGraph, whose nonzero status ends it at once. On success the notes
 * from reading the file travel in the place that holds the error text otherwise.
 */
#include "forms/AnalysisCommands.h"

#include <QFile>

#include "analysis/NodeTable.h"
#include "analysis/Paths.h"
#include "document/CodePage1252.h"
#include "document/Errors.h"
#include "document/NodeSearch.h"
#include "exchange/Conversion.h"

namespace {

CommandOutput failure(int status, const QString& text) {
    return {status, {}, text};
}

// The graph of the file, or the reason it cannot be read; told: what the reading
// assumed or changed, as --convert tells it.
CommandOutput readGraph(const QString& path, AnalysisGraph& graph, QString& told) {
    // graph and told are filled only when the status is 0; the empty result at the end stands for
    // success.
    ReadGraph read;
    const ConversionResult result = ReadGraphFile(path, read);
    if (result.status != 0) return failure(result.status, result.error);
    told = ImportNoteTexts(read.notes).join(u' ');
    std::vector<QString> names;
    names.reserve(read.names.size());
    for (const std::string& name : read.names) names.push_back(FromCodePage(name));
    graph = AnalysisGraphOf(read.weights.size(), read.weights.data(), std::move(names));
    return {};
}

// What command returns, or the German message of an error it throws.
template <typename Command>
CommandOutput guarded(Command command) {
    try {
        return command();
    } catch (const KantrelError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const AnalysisError& error) {
        return failure(1, QString::fromUtf8(error.what()));
    } catch (const std::bad_alloc&) {
        return failure(1, QStringLiteral("Nicht genügend Arbeitsspeicher"));
    }
}

}  // namespace

CommandOutput RunAnalyse(const QString& in, const QString& out) {
    return guarded([&]() -> CommandOutput {
        AnalysisGraph graph;
        QString told;
        if (CommandOutput read = readGraph(in, graph, told); read.status != 0) return read;
        NodeTable table = CheapNodeTable(graph);
        AddMeasures(table, graph);
        WriteNodeTableCsv(QFile::encodeName(out).toStdString(), table);
        return {0, {}, told};
    });
}

CommandOutput RunPath(const QString& in, const QString& from, const QString& to) {
    return guarded([&]() -> CommandOutput {
        AnalysisGraph graph;
        QString told;
        if (CommandOutput read = readGraph(in, graph, told); read.status != 0) return read;
        // FindNode counts nodes from 1, while names is indexed from 0.
        auto nameOf = [&](int node) { return graph.names[std::size_t(node) - 1]; };
        const int fromNode = FindNode(from, graph.nodes, 0, nameOf);
        const int toNode = FindNode(to, graph.nodes, 0, nameOf);
        // FindNode gives 0 for no match. FROM is tested first, so it is the one named when both
        // are unknown.
        for (const auto& [query, node] : {std::pair(from, fromNode), std::pair(to, toNode)})
            if (node == 0)
                return failure(2, QStringLiteral("Kein Knoten „%1“ im Graphen").arg(query));
        // ShortestPath counts from 0, so node 3 goes in as 2. A missing path is no error: its text
        // is still the output, only the status becomes 1.
        const PathResult path = ShortestPath(graph, fromNode - 1, toNode - 1, PathLengths::Weights);
        const QString text = PathText(graph, fromNode - 1, toNode - 1, path) + u'\n';
        return {path.kind == PathResult::Kind::Found ? 0 : 1, text, told};
    });
}
