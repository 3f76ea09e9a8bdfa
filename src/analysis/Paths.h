#pragma once

#include <QString>
#include <cstdint>
#include <vector>

#include "analysis/AnalysisGraph.h"

// "Gewichte als Längen" or "Jede Kante zählt 1".
enum class PathLengths { Weights, Steps };

struct PathResult {
    enum class Kind { Found, None, NegativeCycle };
    Kind kind = Kind::None;
    std::vector<int> nodes;      // Found: from, ..., to
    std::vector<int32_t> steps;  // Found: the weight of each edge on the way
    int64_t length = 0;          // Found: in the lengths asked for
    std::vector<int> cycle;      // NegativeCycle: its nodes in order, each once
};

// The shortest path from -> to (nodes from 0). Weights as lengths may be negative:
// then a cycle of negative length that lies on some way from `from` to `to`
// leaves no shortest path, and is reported instead; one elsewhere does not matter.
// From a node to itself the path has no edge and length 0.
// Throws AnalysisCancelled.
PathResult ShortestPath(const AnalysisGraph& graph, int from, int to, PathLengths lengths,
                        const AnalysisControl* control = nullptr);

// "Länge 955 über 4 Kanten" with the nodes and steps, "Kein Weg von … nach …", or
// the negative cycle; nodes as number and name.
QString PathText(const AnalysisGraph& graph, int from, int to, const PathResult& path);
// A node as the results name it: "3 (München)", or "3" without a name.
QString NodeLabel(const AnalysisGraph& graph, int node);
