#pragma once

#include <vector>

#include "analysis/AnalysisGraph.h"

// The communities of the Leiden method, with modularity as its quality, on the graph without
// directions whose edge u–v weighs |w(u,v)| + |w(v,u)| (a loop |w(u,u)|), by
// igraph, numbered from 1 in the order of their smallest node; and the
// partition's modularity on that graph. A graph without edges has every node in a
// community of its own. The same graph gives the same communities every time, on
// any number of threads. Throws AnalysisCancelled.
//
// igraph's Leiden runs one iteration from a partition that the program finds
// itself by the multilevel method: nodes moved one by one to the neighbouring
// community they gain most modularity in, as Leiden's own first step moves them,
// then the communities taken as nodes and moved alike, while any join. Measured
// at 9999 nodes and 10^6 edges (bench_analysis, perf, on a loaded machine): Leiden
// from single nodes took 1.3–3.8 s for two iterations and 1.6–2.9 s for one, half
// of all its time in that first moving of nodes over the whole graph, which
// reaches each neighbour through its edge's number; igraph's own multilevel
// method took 10 s. The moves here, over neighbours side by side in memory, take
// about 0.35 s, and Leiden's iteration from where they end about 0.5 s: 0.9–1.4 s
// in all, the partition's modularity 0.0715 where Leiden from single nodes found
// 0.0718 and igraph's Python module 0.0705–0.0725. On the pool's threads, in
// batches of nodes that chose side by side, the moves were no faster (0.4–0.6 s):
// each must see the moves before it, and waking the threads for each batch cost
// about as much as the batch.
struct Communities {
    std::vector<int> of;  // by node
    double modularity = 0;
};
Communities FindCommunities(const AnalysisGraph& graph, const AnalysisControl* control = nullptr);
