#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/WeightMatrix.h"

// Gathers the edges of a file that names its nodes by text, before the node count
// is known. Ids are interned, at most 9999 of them; the edges wait as small
// triples, and should there be very many, in a 9999 by 9999 matrix of interned
// ids, so memory stays bounded whatever the file repeats. A later edge between
// the same two nodes wins.
class EdgeCollector {
public:
    // Thrown when a 10000th id turns up.
    struct TooManyNodes {};

    // The id's index, interning it when new; line is where it was first used.
    int intern(std::string_view id, int line);
    int idCount() const { return int(ids_.size()); }
    const std::string& id(int index) const { return ids_[std::size_t(index)]; }
    int firstLine(int index) const { return lines_[std::size_t(index)]; }

    void add(int source, int target, int32_t weight);

    // The n by n matrix, node position[i] standing for id i; ids with a position
    // of -1 must carry no edge.
    WeightMatrix build(int n, const std::vector<int>& position);

private:
    struct Edge {
        uint16_t source;
        uint16_t target;
        int32_t weight;
    };
    void spill();

    std::unordered_map<std::string, int> index_;
    std::vector<std::string> ids_;
    std::vector<int> lines_;
    std::vector<Edge> edges_;
    WeightMatrix spilled_;  // by id, once the triples grew too many
};
