#include "exchange/EdgeCollector.h"

#include <cstring>

#include "document/GraphDocument.h"
#include "document/WorkerPool.h"

namespace {

// 128 MiB of triples before they go into the matrix of ids.
constexpr std::size_t kMaxWaitingEdges = std::size_t(1) << 24;

// A power of two above twice the most ids.
constexpr std::size_t kSlots = std::size_t(1) << 15;
static_assert(kSlots >= 2 * std::size_t(kMaxNodes));

bool same(const std::string& kept, std::string_view id) {
    return kept.size() == id.size() && std::memcmp(kept.data(), id.data(), id.size()) == 0;
}

}  // namespace

EdgeCollector::EdgeCollector(GraphStorage storage)
    : storage_(storage), slotHashes_(kSlots), slots_(kSlots) {}

int EdgeCollector::intern(std::string_view id, int line) {
    if (lastId_ >= 0 && same(ids_[std::size_t(lastId_)], id)) return lastId_;
    const uint32_t hash = IdHash(id);
    std::size_t slot = hash & (kSlots - 1);
    for (; slots_[slot] != 0; slot = (slot + 1) & (kSlots - 1)) {
        const int index = slots_[slot] - 1;
        if (slotHashes_[slot] == hash && same(ids_[std::size_t(index)], id)) return lastId_ = index;
    }
    if (int(ids_.size()) == kMaxNodes) throw TooManyNodes{};
    ids_.emplace_back(id);
    lines_.push_back(line);
    slots_[slot] = uint16_t(ids_.size());
    slotHashes_[slot] = hash;
    return lastId_ = int(ids_.size()) - 1;
}

void EdgeCollector::add(int source, int target, int32_t weight) {
    if (edges_.size() == kMaxWaitingEdges && storage_ == GraphStorage::Dense) spill();
    edges_.push_back({uint16_t(source), uint16_t(target), weight});
}

void EdgeCollector::spill() {
    if (spilled_.empty()) spilled_ = WeightMatrix::zeroed(kMaxNodes);
    for (const Edge& e : edges_) spilled_.row(e.source)[e.target] = e.weight;
    edges_.clear();
}

WeightMatrix EdgeCollector::build(int n, const std::vector<int>& position) {
    WeightMatrix weights = WeightMatrix::zeroed(n);
    if (!spilled_.empty()) {
        const int count = idCount();
        for (int s = 0; s < count; ++s) {
            if (position[std::size_t(s)] < 0) continue;
            int32_t* row = weights.row(position[std::size_t(s)]);
            const int32_t* from = spilled_.row(s);
            for (int t = 0; t < count; ++t)
                if (from[t] != 0) row[position[std::size_t(t)]] = from[t];
        }
        spilled_ = WeightMatrix();
    }
    // The edges by row, in file order within a row so that a later one wins; then
    // the rows in ranges on the pool, each range's pages touched by one worker.
    std::vector<uint32_t> rowStart(std::size_t(n) + 1, 0);
    for (const Edge& e : edges_) ++rowStart[std::size_t(position[e.source]) + 1];
    for (int r = 0; r < n; ++r) rowStart[std::size_t(r) + 1] += rowStart[std::size_t(r)];
    std::vector<uint32_t> byRow(edges_.size());
    {
        std::vector<uint32_t> next(rowStart.begin(), rowStart.end() - 1);
        for (std::size_t i = 0; i < edges_.size(); ++i)
            byRow[next[std::size_t(position[edges_[i].source])]++] = uint32_t(i);
    }
    WorkerPool::ForRanges(std::size_t(n), 16, [&](std::size_t begin, std::size_t end) {
        for (std::size_t r = begin; r < end; ++r) {
            int32_t* row = weights.row(int(r));
            for (uint32_t k = rowStart[r]; k < rowStart[r + 1]; ++k) {
                const Edge& e = edges_[byRow[k]];
                row[position[e.target]] = e.weight;
            }
        }
    });
    edges_ = {};
    return weights;
}

SparseGraph EdgeCollector::buildSparse(int n, const std::vector<int>& position) {
    std::vector<SparseEdge> edges = std::move(edges_);
    edges_ = {};
    for (SparseEdge& e : edges) {
        e.source = uint16_t(position[e.source]);
        e.target = uint16_t(position[e.target]);
    }
    return SparseGraph::fromEdges(n, std::move(edges));
}
