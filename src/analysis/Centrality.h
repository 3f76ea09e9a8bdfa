#pragma once

#include <vector>

#include "analysis/AnalysisGraph.h"

// Closeness and betweenness of every node, from a shortest-path search from every
// node, the lengths being the weights' magnitudes. As networkx defines them on the
// directed graph: closeness_centrality(G, distance="weight") (the distances from
// the nodes that reach a node, scaled by the share of nodes that do) and
// betweenness_centrality(G, weight="weight", normalized=True).
//
// The searches run in parallel on the worker pool, in groups of sources. This is
// the program's own code rather than igraph's because igraph as Debian builds it
// may not run on two threads at once (see Igraph.h), and one thread takes many
// minutes at 9999 nodes. control counts the sources done; throws
// AnalysisCancelled.
struct Centralities {
    std::vector<double> closeness;
    std::vector<double> betweenness;
};
Centralities ComputeCentralities(const AnalysisGraph& graph, AnalysisControl* control = nullptr);
