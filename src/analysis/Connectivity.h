#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "analysis/AnalysisGraph.h"

// The weakly or strongly connected components: each node's component, numbered
// from 1 in the order of each component's smallest node.
struct Components {
    std::vector<int> of;     // by node
    std::vector<int> sizes;  // by component number - 1
    int count() const { return int(sizes.size()); }
};
Components WeakComponents(const AnalysisGraph& graph);
Components StrongComponents(const AnalysisGraph& graph);

// A minimum spanning forest of a symmetric matrix's graph: for each component one
// tree of the least total weight (weights as they are, negative ones included).
struct SpanningForest {
    struct Edge {
        int from;  // the smaller node
        int to;
        int32_t weight;
    };
    std::vector<Edge> edges;  // by from, then to
    int64_t total = 0;
};
// Only for a symmetric matrix (AnalysisGraph::symmetric()).
SpanningForest MinimumSpanningForest(const AnalysisGraph& graph);

// "2 schwache Komponenten (Größen 5, 3) · 4 starke Komponenten (Größen ...)".
QString ComponentsText(const Components& weak, const Components& strong);
// "Minimaler Spannbaum: 4 Kanten, Gewicht 17" and the edges.
QString SpanningForestText(const AnalysisGraph& graph, const SpanningForest& forest);
