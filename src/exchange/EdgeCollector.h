#pragma once

#include <algorithm>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "document/WeightMatrix.h"
#include "exchange/SparseGraph.h"

// The hash by which node ids are looked up: FNV-1a over the bytes, folded once
// more so that the low bits mix.
inline uint32_t IdHash(std::string_view id) {
    uint32_t h = 2166136261u;
    for (const char ch : id) h = (h ^ static_cast<unsigned char>(ch)) * 16777619u;
    return h ^ (h >> 15);
}

// Gathers the edges of a file that names its nodes by text, before the node count
// is known. Ids are interned, at most 9999 of them; the edges wait as small
// triples, and should there be very many, in a 9999 by 9999 matrix of interned
// ids, so memory stays bounded whatever the file repeats. A later edge between
// the same two nodes wins. For a sparse graph the triples stay triples: when
// they grow too many, those that a later one replaces go, so memory stays in
// proportion to the edges between distinct nodes, whatever the file repeats.
class EdgeCollector {
public:
    // 128 MiB of triples before they go into the matrix of ids; 8 MiB before
    // they are first thinned out, for a sparse graph.
    static constexpr std::size_t kMostWaitingEdges = std::size_t(1) << 24;
    static constexpr std::size_t kFirstThinning = std::size_t(1) << 20;

    // mostWaiting 0 is the storage's own of the two.
    explicit EdgeCollector(GraphStorage storage = GraphStorage::Dense, std::size_t mostWaiting = 0);

    // Thrown when a 10000th id turns up.
    struct TooManyNodes {};

    // The id's index, interning it when new; line is where it was first used.
    int intern(std::string_view id, int line);
    // The index of an id interned before, -1 for one that is not; hash is
    // IdHash(id). It changes nothing, so that several threads may look up ids at
    // once while no one interns or adds.
    int find(std::string_view id, uint32_t hash) const;
    GraphStorage storage() const { return storage_; }
    int idCount() const { return int(ids_.size()); }
    const std::string& id(int index) const { return ids_[std::size_t(index)]; }
    int firstLine(int index) const { return lines_[std::size_t(index)]; }
    // Moves the id's text out; no id may be interned or looked up after it.
    std::string takeId(int index) { return std::move(ids_[std::size_t(index)]); }

    void add(int source, int target, int32_t weight);
    // The same as add() for each edge in turn.
    void add(const SparseEdge* edges, std::size_t count);
    // Room for this many edges in all, as far as they would wait as triples.
    void reserve(std::size_t edges) { edges_.reserve(std::min(edges, mostWaiting_)); }

    // The n by n matrix, node position[i] standing for id i; ids with a position
    // of -1 must carry no edge. The rows are filled on the worker pool.
    WeightMatrix build(int n, const std::vector<int>& position);
    // The same as a sparse graph, for a collector made for one.
    SparseGraph buildSparse(int n, const std::vector<int>& position);

private:
    // By id until the build.
    using Edge = SparseEdge;
    void spill();
    void thinOut();

    GraphStorage storage_;
    std::size_t mostWaiting_;

    // The ids' texts stay where they are as more come (a deque never moves its
    // elements), so the index refers to them and each text is kept once.
    std::deque<std::string> ids_;
    std::vector<int> lines_;
    // Open addressing over the ids' hashes: a slot holds index + 1, 0 when free;
    // twice as many slots as ids can be, so that probes stay short.
    std::vector<uint32_t> slotHashes_;
    std::vector<uint16_t> slots_;
    // The id last found: edge lists tend to repeat the source of the line before.
    int lastId_ = -1;
    std::vector<Edge> edges_;
    WeightMatrix spilled_;  // by id, once the triples grew too many
};
