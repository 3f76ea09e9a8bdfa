#include "analysis/Communities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <optional>
#include <random>

#include "analysis/Igraph.h"
#include "document/WorkerPool.h"

namespace {

// The graph without directions, a pair's two weights added up: the neighbours of
// node r are [offsets[r], offsets[r + 1]), ascending, r itself left out.
struct Undirected {
    int nodes = 0;
    std::vector<int64_t> offsets;
    std::vector<int32_t> neighbours;
    std::vector<double> weights;
    std::vector<double> loops;      // |w(r,r)|
    std::vector<double> strengths;  // a loop counted twice, as modularity counts it
    double totalStrength = 0;       // twice the graph's total weight
};

Undirected undirectedOf(const AnalysisGraph& graph) {
    const std::size_t n = std::size_t(graph.nodes);
    Undirected u;
    u.nodes = graph.nodes;
    // The edges into each node, their sources ascending.
    std::vector<int64_t> inOffsets(n + 1, 0);
    for (const int32_t c : graph.targets) ++inOffsets[std::size_t(c) + 1];
    for (std::size_t c = 0; c < n; ++c) inOffsets[c + 1] += inOffsets[c];
    std::vector<int32_t> inSources(graph.edgeCount()), inWeights(graph.edgeCount());
    {
        std::vector<int64_t> next(inOffsets.begin(), inOffsets.end() - 1);
        for (std::size_t r = 0; r < n; ++r)
            for (int64_t e = graph.offsets[r]; e < graph.offsets[r + 1]; ++e) {
                const std::size_t at =
                    std::size_t(next[std::size_t(graph.targets[std::size_t(e)])]++);
                inSources[at] = int32_t(r);
                inWeights[at] = graph.weights[std::size_t(e)];
            }
    }
    // A row's edges out and in, merged by neighbour: visit(neighbour, weight) once
    // for each, the loop's weight counted twice (it is out and in).
    const auto merged = [&](std::size_t r, auto&& visit) {
        int64_t i = graph.offsets[r], j = inOffsets[r];
        const int64_t iEnd = graph.offsets[r + 1], jEnd = inOffsets[r + 1];
        while (i < iEnd || j < jEnd) {
            const int32_t out = i < iEnd ? graph.targets[std::size_t(i)] : INT32_MAX;
            const int32_t in = j < jEnd ? inSources[std::size_t(j)] : INT32_MAX;
            const int32_t v = std::min(out, in);
            double w = 0;
            if (out == v) w += std::abs(double(graph.weights[std::size_t(i++)]));
            if (in == v) w += std::abs(double(inWeights[std::size_t(j++)]));
            visit(v, w);
        }
    };
    constexpr std::size_t kRowGrain = 64;
    u.offsets.assign(n + 1, 0);
    u.loops.assign(n, 0);
    u.strengths.assign(n, 0);
    WorkerPool::ForRanges(n, kRowGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            int64_t count = 0;
            double strength = 0;
            merged(r, [&](int32_t v, double w) {
                strength += w;
                if (std::size_t(v) == r)
                    u.loops[r] = w / 2;
                else
                    ++count;
            });
            u.offsets[r + 1] = count;
            u.strengths[r] = strength;
        }
    });
    for (std::size_t r = 0; r < n; ++r) u.offsets[r + 1] += u.offsets[r];
    u.neighbours.resize(std::size_t(u.offsets[n]));
    u.weights.resize(std::size_t(u.offsets[n]));
    WorkerPool::ForRanges(n, kRowGrain, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            std::size_t at = std::size_t(u.offsets[r]);
            merged(r, [&](int32_t v, double w) {
                if (std::size_t(v) == r) return;
                u.neighbours[at] = v;
                u.weights[at++] = w;
            });
        }
    });
    u.totalStrength = std::accumulate(u.strengths.begin(), u.strengths.end(), 0.0);
    return u;
}

// Each node's community after local moves, the start for Leiden, as Leiden's own
// first step moves nodes: each node, first all in a fixed random order, goes to
// the neighbouring community in which it gains the most modularity, or to an
// empty one when it gains nothing anywhere; after a move its neighbours outside
// its new community are visited again.
std::vector<int> movedNodes(const Undirected& g, const AnalysisControl* control) {
    const std::size_t n = std::size_t(g.nodes);
    std::vector<int> community(n);
    std::iota(community.begin(), community.end(), 0);
    std::vector<double> communityStrength(g.strengths);
    std::vector<int> communitySize(n, 1);
    std::vector<int> empty;  // communities without nodes

    // The nodes still to visit, each at most once at a time, in a ring.
    std::vector<int> ring(n);
    std::iota(ring.begin(), ring.end(), 0);
    std::mt19937 random(20240101);
    for (std::size_t i = n; i > 1; --i) std::swap(ring[i - 1], ring[random() % i]);
    std::vector<char> waiting(n, 1);
    std::size_t head = 0, waitingCount = n;

    std::vector<double> weightTo(n, 0);  // by community, 0 where no neighbour is
    std::vector<int> touched;
    const double resolution = 1 / g.totalStrength;
    // Every move gains modularity, so the moves end; the bound only guards against
    // rounding that would let two nodes trade places for ever.
    const std::size_t maxVisits = 100 * n;
    for (std::size_t visit = 0; waitingCount > 0 && visit < maxVisits; ++visit) {
        if (control && visit % 4096 == 0) control->check();
        const int v = ring[head];
        head = (head + 1) % n;
        --waitingCount;
        waiting[std::size_t(v)] = 0;

        for (int64_t e = g.offsets[std::size_t(v)]; e < g.offsets[std::size_t(v) + 1]; ++e) {
            const int c = community[std::size_t(g.neighbours[std::size_t(e)])];
            double& to = weightTo[std::size_t(c)];
            if (to == 0) touched.push_back(c);
            to += g.weights[std::size_t(e)];
        }
        const int own = community[std::size_t(v)];
        const double k = g.strengths[std::size_t(v)];
        communityStrength[std::size_t(own)] -= k;
        if (--communitySize[std::size_t(own)] == 0) empty.push_back(own);
        int best = own;
        double bestGain =
            weightTo[std::size_t(own)] - k * communityStrength[std::size_t(own)] * resolution;
        for (const int c : touched) {
            const double gain =
                weightTo[std::size_t(c)] - k * communityStrength[std::size_t(c)] * resolution;
            if (gain > bestGain || (gain == bestGain && best != own && c < best)) {
                best = c;
                bestGain = gain;
            }
        }
        // Alone, v gains 0; so when it gains less everywhere, it shares its
        // community and some community is empty.
        if (bestGain < 0) best = empty.back();
        for (const int c : touched) weightTo[std::size_t(c)] = 0;
        touched.clear();
        communityStrength[std::size_t(best)] += k;
        // Only the last community emptied can be empty here.
        if (communitySize[std::size_t(best)]++ == 0) empty.pop_back();
        if (best == own) continue;

        community[std::size_t(v)] = best;
        for (int64_t e = g.offsets[std::size_t(v)]; e < g.offsets[std::size_t(v) + 1]; ++e) {
            const int u = g.neighbours[std::size_t(e)];
            if (waiting[std::size_t(u)] || community[std::size_t(u)] == best) continue;
            waiting[std::size_t(u)] = 1;
            ring[(head + waitingCount++) % n] = u;
        }
    }
    return community;
}

// The graph of the communities: one node for each (numbered 0, 1, ... in the
// order of their smallest node; of is renumbered so), its strength theirs, an
// edge between two the sum of the edges between their nodes. Its loops are left
// out: a move does not depend on them.
Undirected aggregated(const Undirected& g, std::vector<int>& of) {
    const std::size_t n = std::size_t(g.nodes);
    std::vector<int> number(n, -1);
    int count = 0;
    for (int& c : of) {
        if (number[std::size_t(c)] < 0) number[std::size_t(c)] = count++;
        c = number[std::size_t(c)];
    }
    std::vector<std::vector<int>> members;
    members.resize(std::size_t(count));
    for (std::size_t v = 0; v < n; ++v) members[std::size_t(of[v])].push_back(int(v));
    Undirected a;
    a.nodes = count;
    a.offsets.assign(std::size_t(count) + 1, 0);
    a.strengths.assign(std::size_t(count), 0);
    a.totalStrength = g.totalStrength;
    std::vector<double> weightTo(std::size_t(count), 0);
    std::vector<int> touched;
    for (std::size_t c = 0; c < std::size_t(count); ++c) {
        for (const int v : members[c]) {
            a.strengths[c] += g.strengths[std::size_t(v)];
            for (int64_t e = g.offsets[std::size_t(v)]; e < g.offsets[std::size_t(v) + 1]; ++e) {
                const int d = of[std::size_t(g.neighbours[std::size_t(e)])];
                if (std::size_t(d) == c) continue;
                double& to = weightTo[std::size_t(d)];
                if (to == 0) touched.push_back(d);
                to += g.weights[std::size_t(e)];
            }
        }
        std::sort(touched.begin(), touched.end());
        for (const int d : touched) {
            a.neighbours.push_back(d);
            a.weights.push_back(weightTo[std::size_t(d)]);
            weightTo[std::size_t(d)] = 0;
        }
        touched.clear();
        a.offsets[c + 1] = int64_t(a.neighbours.size());
    }
    return a;
}

// The multilevel method: nodes moved, then the communities as nodes moved, and so
// on while any move joins communities.
std::vector<int> multilevel(const Undirected& g, const AnalysisControl* control) {
    std::vector<int> of = movedNodes(g, control);
    Undirected level = aggregated(g, of);
    while (true) {
        std::vector<int> joined = movedNodes(level, control);
        Undirected next = aggregated(level, joined);
        if (next.nodes == level.nodes) break;
        for (int& c : of) c = joined[std::size_t(c)];
        level = std::move(next);
    }
    return of;
}

}  // namespace

Communities FindCommunities(const AnalysisGraph& graph, const AnalysisControl* control) {
    Communities communities;
    const std::size_t n = std::size_t(graph.nodes);
    if (n == 0) return communities;
    communities.of.resize(n);
    Undirected undirected = undirectedOf(graph);
    if (undirected.totalStrength == 0) {  // no edges: every node a community of its own
        std::iota(communities.of.begin(), communities.of.end(), 1);
        return communities;
    }
    const std::vector<int> start = multilevel(undirected, control);

    Igraph::Session session(control);
    Igraph::Vector strengths(graph.nodes);
    Igraph::IntVector membership(graph.nodes);
    for (std::size_t v = 0; v < n; ++v) {
        strengths[igraph_integer_t(v)] = undirected.strengths[v];
        membership[igraph_integer_t(v)] = start[v];
    }
    const double resolution = 1 / undirected.totalStrength;
    // Every edge once, from its smaller node; the program's copy of the graph and
    // the list of edges are let go once igraph has its own.
    std::optional<Igraph::Graph> g;
    igraph_integer_t edgeCount = 0;
    for (std::size_t r = 0; r < n; ++r) {
        const auto begin = undirected.neighbours.begin() + undirected.offsets[r];
        const auto end = undirected.neighbours.begin() + undirected.offsets[r + 1];
        edgeCount += (end - std::upper_bound(begin, end, int32_t(r))) + (undirected.loops[r] > 0);
    }
    Igraph::Vector weights(edgeCount);
    {
        Igraph::IntVector edges(2 * edgeCount);
        igraph_integer_t at = 0;
        for (std::size_t r = 0; r < n; ++r) {
            if (undirected.loops[r] > 0) {
                edges[2 * at] = edges[2 * at + 1] = igraph_integer_t(r);
                weights[at++] = undirected.loops[r];
            }
            for (int64_t e = undirected.offsets[r]; e < undirected.offsets[r + 1]; ++e) {
                const int32_t v = undirected.neighbours[std::size_t(e)];
                if (std::size_t(v) < r) continue;
                edges[2 * at] = igraph_integer_t(r);
                edges[2 * at + 1] = v;
                weights[at++] = undirected.weights[std::size_t(e)];
            }
        }
        undirected = Undirected();
        g.emplace(edges, graph.nodes, false);
    }
    // Leiden with modularity as its quality: the nodes weigh their strengths and the
    // resolution is 1 / 2m. One iteration: from the multilevel method's partition
    // it finds partitions of tst_analysis's graphs as good as two iterations from
    // single nodes do; a second one more than doubled the time at 10^6 edges and
    // found no better partition there (bench_analysis).
    Igraph::Check(igraph_community_leiden(g->get(), weights.get(), strengths.get(), resolution,
                                          0.01, true, 1, membership.get(), nullptr, nullptr));
    igraph_real_t modularity = 0;
    Igraph::Check(
        igraph_modularity(g->get(), membership.get(), weights.get(), 1.0, false, &modularity));
    communities.modularity = modularity;

    std::vector<int> renumbered(n, 0);
    int next = 0;
    for (std::size_t v = 0; v < n; ++v) {
        int& number = renumbered[std::size_t(membership[igraph_integer_t(v)])];
        if (number == 0) number = ++next;
        communities.of[v] = number;
    }
    return communities;
}
