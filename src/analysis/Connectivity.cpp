#include "analysis/Connectivity.h"

#include <QStringList>
#include <algorithm>

#include "analysis/Igraph.h"
#include "analysis/Paths.h"
#include "document/MatrixStatistics.h"

namespace {

Components componentsOf(const AnalysisGraph& graph, igraph_connectedness_t mode) {
    Igraph::Session session;
    Igraph::Graph g(graph, true);
    Igraph::IntVector membership;
    igraph_integer_t count = 0;
    Igraph::Check(igraph_connected_components(g.get(), membership.get(), nullptr, &count, mode));
    // igraph's numbers in the order of the smallest node.
    std::vector<int> renumbered(std::size_t(count), 0);
    Components components;
    components.of.resize(std::size_t(graph.nodes));
    for (int v = 0; v < graph.nodes; ++v) {
        int& number = renumbered[std::size_t(membership[v])];
        if (number == 0) {
            components.sizes.push_back(0);
            number = int(components.sizes.size());
        }
        components.of[std::size_t(v)] = number;
        ++components.sizes[std::size_t(number) - 1];
    }
    return components;
}

QString sizesText(const Components& components, const char* one, const char* many) {
    QString text = Counted(components.count(), one, many);
    if (components.count() == 0) return text;
    std::vector<int> sizes = components.sizes;
    std::sort(sizes.begin(), sizes.end(), std::greater<>());
    QStringList shown;
    constexpr std::size_t kShown = 20;
    for (std::size_t i = 0; i < std::min(sizes.size(), kShown); ++i) shown << CountNumber(sizes[i]);
    if (sizes.size() > kShown) shown << QStringLiteral("…");
    return text +
           QStringLiteral(" (%1 %2)")
               .arg(components.count() == 1 ? QStringLiteral("Größe") : QStringLiteral("Größen"),
                    shown.join(QStringLiteral(", ")));
}

}  // namespace

Components WeakComponents(const AnalysisGraph& graph) {
    return componentsOf(graph, IGRAPH_WEAK);
}

Components StrongComponents(const AnalysisGraph& graph) {
    return componentsOf(graph, IGRAPH_STRONG);
}

SpanningForest MinimumSpanningForest(const AnalysisGraph& graph) {
    // The upper triangle (with the diagonal's loops, which no tree takes) stands for
    // the symmetric matrix.
    AnalysisGraph upper;
    upper.nodes = graph.nodes;
    upper.offsets.push_back(0);
    for (int r = 0; r < graph.nodes; ++r) {
        for (int64_t e = graph.offsets[std::size_t(r)]; e < graph.offsets[std::size_t(r) + 1]; ++e)
            if (graph.targets[std::size_t(e)] > r) {
                upper.targets.push_back(graph.targets[std::size_t(e)]);
                upper.weights.push_back(graph.weights[std::size_t(e)]);
            }
        upper.offsets.push_back(int64_t(upper.targets.size()));
    }
    std::vector<int> fromOf;
    fromOf.reserve(upper.edgeCount());
    for (int r = 0; r < upper.nodes; ++r)
        fromOf.insert(
            fromOf.end(),
            std::size_t(upper.offsets[std::size_t(r) + 1] - upper.offsets[std::size_t(r)]), r);
    Igraph::Session session;
    Igraph::WeightedGraph g(upper, false, Igraph::Weights::Plain);
    Igraph::IntVector treeEdges;
    Igraph::Check(igraph_minimum_spanning_tree(g.graph.get(), treeEdges.get(), g.weights.get()));
    SpanningForest forest;
    for (igraph_integer_t i = 0; i < treeEdges.size(); ++i) {
        const std::size_t e = std::size_t(treeEdges[i]);
        forest.edges.push_back({fromOf[e], upper.targets[e], upper.weights[e]});
        forest.total += upper.weights[e];
    }
    std::sort(forest.edges.begin(), forest.edges.end(), [](const auto& a, const auto& b) {
        return std::pair(a.from, a.to) < std::pair(b.from, b.to);
    });
    return forest;
}

QString ComponentsText(const Components& weak, const Components& strong) {
    return sizesText(weak, "schwache Komponente", "schwache Komponenten") + u'\n' +
           sizesText(strong, "starke Komponente", "starke Komponenten");
}

QString SpanningForestText(const AnalysisGraph& graph, const SpanningForest& forest) {
    QString text = QStringLiteral("Minimaler Spannbaum: %1, Gewicht %2")
                       .arg(Counted(int64_t(forest.edges.size()), "Kante", "Kanten"),
                            CountNumber(forest.total));
    for (const SpanningForest::Edge& edge : forest.edges)
        text += QStringLiteral("\n  %1 – %2 (Gewicht %3)")
                    .arg(NodeLabel(graph, edge.from), NodeLabel(graph, edge.to),
                         CountNumber(edge.weight));
    return text;
}
