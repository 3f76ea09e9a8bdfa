#pragma once

#include <vector>

#include "analysis/AnalysisGraph.h"

// "Knoten ordnen nach": "Name", "Grad", "Komponente", "Gemeinschaft",
// "Bandbreite".
enum class NodeOrder { Name, Degree, Component, Community, Bandwidth };

// The new order of the nodes: position k takes node order[k] (from 0). Nodes that
// compare equal keep their order.
//   Name: by name, case aside; Degree: by the number of edges in and out, the
//   most first; Component: by weak component; Community: by community;
//   Bandwidth: reverse Cuthill–McKee on the edges without direction.
std::vector<int> OrderNodes(const AnalysisGraph& graph, NodeOrder order,
                            const AnalysisControl* control = nullptr);

// The reverse Cuthill–McKee order, which draws the weights near the diagonal.
//
// Written here because igraph has no such ordering. Each component is searched
// breadth first from a node of least degree (the first such of the component, in
// the order of degrees), the neighbours of each node taken by ascending degree;
// the whole order reversed.
std::vector<int> ReverseCuthillMcKee(const AnalysisGraph& graph);

// The bandwidth of the graph's matrix: the largest |r - c| of a weight.
int Bandwidth(const AnalysisGraph& graph);
