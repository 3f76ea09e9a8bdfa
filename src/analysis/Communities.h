#pragma once

#include <vector>

#include "analysis/AnalysisGraph.h"

// The communities of the multilevel (Louvain) method, with modularity as its
// quality, on the graph without directions whose edge u–v weighs |w(u,v)| +
// |w(v,u)| (a loop |w(u,u)|), numbered from 1 in the order of their smallest node;
// and the partition's modularity on that graph. A graph without edges has every
// node in a community of its own. The same graph gives the same communities every
// time, on any number of threads. Throws AnalysisCancelled.
//
// The method is the program's own: nodes moved one by one to the neighbouring
// community they gain most modularity in, then the communities taken as nodes and
// moved alike, while any join; then all of it again from the partition found,
// until it stays. Measured at 9999 nodes and 10^6 edges (bench_analysis, perf, on
// a loaded machine of 15 cores): igraph's multilevel method took 4.7–10.7 s and
// its Leiden method 2.0–4.2 s, through igraph's Python module. The program's moves
// with one iteration of igraph's Leiden after them took 1.4–1.7 s: the moves
// 0.5–0.65 s, igraph's copy of the graph 0.15 s and Leiden 0.75–0.85 s, half of
// that in building its graphs of communities; Leiden raised the modularity from
// 0.07151 to 0.07154. Without Leiden and with the moves' rounds below, the
// communities take 0.22–0.33 s (0.63 s on one core), modularity 0.0701, where
// igraph's multilevel method found 0.0706–0.0736 and its Leiden 0.0697–0.0721 in
// three runs. On that graph of random edges the order of the moves decides more
// than the method: over twelve orders the moves one by one found 0.0708 on average
// (0.0697–0.0724), the rounds 0.0707 (0.0691–0.0720). Run again from their
// partition, the runs gain up to 0.01 on tst_analysis's graphs, nearly what Leiden
// gained there.
//
// The moves go in rounds: every node to visit first finds its best community on
// the pool's threads while none moves; then, in a fixed order, those that found a
// better one than their own look again and move. At 10^6 edges nine visits in ten
// find no move, so most of the work is done side by side, and each node's first
// answer depends on the round's communities alone, whatever the thread count.
struct Communities {
    std::vector<int> of;  // by node
    double modularity = 0;
};
Communities FindCommunities(const AnalysisGraph& graph, const AnalysisControl* control = nullptr);
