#include "analysis/Communities.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <random>

#include "document/WorkerPool.h"

namespace {

// The fewest edges a thread goes through in a round of moves, some 20 µs: below
// that, waking it costs more than it saves.
constexpr int64_t kEdgesPerPart = 4096;

// How often the multilevel method runs at most, each from the partition before:
// every run that changes it gains modularity, so the runs end; the bound only
// guards against rounding.
constexpr int kMostRuns = 10;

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

// The communities of one level while nodes move, and the node that moves: its
// best community is found from these alone, so that many nodes can look for
// theirs side by side while none moves.
struct Moving {
    const Undirected& g;
    std::vector<int> community;    // by node
    std::vector<double> strength;  // by community, the sum of its nodes' strengths
    std::vector<int> size;         // by community
    std::vector<int> empty;        // communities without nodes
    double resolution;

    // From the communities start (by node, each less than the node count).
    Moving(const Undirected& graph, std::vector<int> start)
        : g(graph),
          community(std::move(start)),
          strength(std::size_t(graph.nodes), 0),
          size(std::size_t(graph.nodes), 0),
          resolution(1 / graph.totalStrength) {
        for (std::size_t v = 0; v < std::size_t(graph.nodes); ++v) {
            strength[std::size_t(community[v])] += graph.strengths[v];
            ++size[std::size_t(community[v])];
        }
        for (int c = graph.nodes - 1; c >= 0; --c)
            if (size[std::size_t(c)] == 0) empty.push_back(c);
    }

    // What one thread needs to weigh a node's neighbouring communities.
    struct Scratch {
        std::vector<double> weightTo;  // by community, 0 where no neighbour is
        std::vector<int> touched;
    };
    static constexpr int kAlone = -1;  // best: a community of its own, one now empty

    // The community v gains the most modularity in: its own when it gains as much
    // there as anywhere, else the neighbouring one of the most gain (of equal gains
    // the smallest number), or kAlone when it gains less everywhere than alone.
    int best(int v, Scratch& scratch) const {
        if (scratch.weightTo.empty()) scratch.weightTo.assign(std::size_t(g.nodes), 0);
        // The arrays at hand, so that the compiler need not load them again after
        // each store: a third of the time.
        const int32_t* neighbours = g.neighbours.data();
        const double* weights = g.weights.data();
        const int* of = community.data();
        double* weightTo = scratch.weightTo.data();
        const int64_t end = g.offsets[std::size_t(v) + 1];
        for (int64_t e = g.offsets[std::size_t(v)]; e < end; ++e) {
            const int c = of[neighbours[e]];
            if (weightTo[c] == 0) scratch.touched.push_back(c);
            weightTo[c] += weights[e];
        }
        const int own = community[std::size_t(v)];
        const double k = g.strengths[std::size_t(v)];
        int chosen = own;
        double chosenGain =
            scratch.weightTo[std::size_t(own)] - k * (strength[std::size_t(own)] - k) * resolution;
        for (const int c : scratch.touched) {
            if (c == own) continue;
            const double gain =
                scratch.weightTo[std::size_t(c)] - k * strength[std::size_t(c)] * resolution;
            if (gain > chosenGain || (gain == chosenGain && chosen != own && c < chosen)) {
                chosen = c;
                chosenGain = gain;
            }
        }
        for (const int c : scratch.touched) scratch.weightTo[std::size_t(c)] = 0;
        scratch.touched.clear();
        // Alone, v gains 0; so when it gains less everywhere, it shares its
        // community and may leave it for an empty one.
        if (chosenGain < 0 && size[std::size_t(own)] > 1) return kAlone;
        return chosen;
    }

    // v into community to (or kAlone); whether it moved.
    bool move(int v, int to) {
        const int own = community[std::size_t(v)];
        if (to == own) return false;
        if (to == kAlone) to = empty.back();
        const double k = g.strengths[std::size_t(v)];
        if (--size[std::size_t(own)] == 0) {
            empty.push_back(own);
            strength[std::size_t(own)] = 0;
        } else {
            strength[std::size_t(own)] -= k;
        }
        // Only the last community emptied can be empty here.
        if (size[std::size_t(to)]++ == 0) empty.pop_back();
        strength[std::size_t(to)] += k;
        community[std::size_t(v)] = to;
        return true;
    }
};

// Each node's community after local moves: each node, first all in a fixed random
// order, goes to the neighbouring community in which it gains the most modularity,
// or to an empty one when it gains nothing anywhere; after a move its neighbours
// outside its new community are visited again.
//
// The visits go in rounds. Within a round, every node to visit first looks for its
// best community while none moves, side by side on the pool; then, in the round's
// order, the nodes that found a better one than their own look again, now after
// the moves before them, and move. Most visits find no move, and those are the
// ones done side by side. Each node's answer depends on the round's communities
// alone, so the moves are the same on any number of threads.
std::vector<int> movedNodes(const Undirected& g, std::vector<int> start,
                            const AnalysisControl* control) {
    const std::size_t n = std::size_t(g.nodes);
    Moving moving(g, std::move(start));
    std::vector<int> round(n);
    std::iota(round.begin(), round.end(), 0);
    std::mt19937 random(20240101);
    for (std::size_t i = n; i > 1; --i) std::swap(round[i - 1], round[random() % i]);
    std::vector<int> next;
    std::vector<char> inNext(n, 0);
    std::vector<int> chosen;

    const std::size_t workers = std::size_t(std::max(WorkerPool::WorkerCount(), 1));
    std::vector<Moving::Scratch> scratch(workers);
    // Every move gains modularity, so the moves end; the bound only guards against
    // rounding that would let two nodes trade places for ever.
    const std::size_t maxVisits = 100 * n;
    std::size_t visits = 0, looks = 0;
    while (!round.empty() && visits < maxVisits) {
        if (control) control->check();
        visits += round.size();
        chosen.resize(round.size());
        int64_t edges = 0;
        for (const int v : round)
            edges += g.offsets[std::size_t(v) + 1] - g.offsets[std::size_t(v)];
        const std::size_t parts =
            std::clamp<std::size_t>(std::size_t(edges / kEdgesPerPart), 1, workers);
        const auto look = [&](std::size_t part) {
            const std::size_t begin = round.size() * part / parts;
            const std::size_t end = round.size() * (part + 1) / parts;
            for (std::size_t i = begin; i < end; ++i)
                chosen[i] = moving.best(round[i], scratch[part]);
        };
        if (parts == 1)
            look(0);
        else
            WorkerPool::ForEach(parts, look);
        for (std::size_t i = 0; i < round.size(); ++i) {
            const int v = round[i];
            if (chosen[i] == moving.community[std::size_t(v)]) continue;
            if (control && ++looks % 4096 == 0) control->check();
            if (!moving.move(v, moving.best(v, scratch[0]))) continue;
            const int to = moving.community[std::size_t(v)];
            for (int64_t e = g.offsets[std::size_t(v)]; e < g.offsets[std::size_t(v) + 1]; ++e) {
                const int u = g.neighbours[std::size_t(e)];
                if (inNext[std::size_t(u)] || moving.community[std::size_t(u)] == to) continue;
                inNext[std::size_t(u)] = 1;
                next.push_back(u);
            }
        }
        for (const int u : next) inNext[std::size_t(u)] = 0;
        round.swap(next);
        next.clear();
    }
    return std::move(moving.community);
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

// Every node of n in a community of its own.
std::vector<int> singles(int n) {
    std::vector<int> each(static_cast<std::size_t>(n));
    std::iota(each.begin(), each.end(), 0);
    return each;
}

// The multilevel method: nodes moved from the communities start, then the
// communities as nodes moved, and so on while any move joins communities.

std::vector<int> multilevel(const Undirected& g, std::vector<int> start,
                            const AnalysisControl* control) {
    std::vector<int> of = movedNodes(g, std::move(start), control);
    Undirected level = aggregated(g, of);
    while (true) {
        std::vector<int> joined = movedNodes(level, singles(level.nodes), control);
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
    const Undirected undirected = undirectedOf(graph);
    if (undirected.totalStrength == 0) {  // no edges: every node a community of its own
        std::iota(communities.of.begin(), communities.of.end(), 1);
        return communities;
    }
    // Run again from where it ended, the method moves single nodes between the
    // communities its last levels joined: on tst_analysis's graphs that gains up to
    // 0.01 of modularity, and at 10^6 edges a fourth run finds the third's partition.
    std::vector<int> found = multilevel(undirected, singles(graph.nodes), control);
    for (int run = 1; run < kMostRuns; ++run) {
        std::vector<int> better = multilevel(undirected, found, control);
        if (better == found) break;
        found = std::move(better);
    }

    // Numbered from 1 in the order of their smallest node; the modularity from the
    // weight within each community and its strength.
    std::vector<int> renumbered(n, 0);
    int count = 0;
    for (std::size_t v = 0; v < n; ++v) {
        int& number = renumbered[std::size_t(found[v])];
        if (number == 0) number = ++count;
        communities.of[v] = number;
    }
    std::vector<double> within(std::size_t(count) + 1, 0), strength(std::size_t(count) + 1, 0);
    for (std::size_t v = 0; v < n; ++v) {
        const int c = communities.of[v];
        strength[std::size_t(c)] += undirected.strengths[v];
        within[std::size_t(c)] += 2 * undirected.loops[v];
        for (int64_t e = undirected.offsets[v]; e < undirected.offsets[v + 1]; ++e)
            if (communities.of[std::size_t(undirected.neighbours[std::size_t(e)])] == c)
                within[std::size_t(c)] += undirected.weights[std::size_t(e)];
    }
    const double total = undirected.totalStrength;
    for (std::size_t c = 1; c <= std::size_t(count); ++c)
        communities.modularity += within[c] / total - (strength[c] / total) * (strength[c] / total);
    return communities;
}
