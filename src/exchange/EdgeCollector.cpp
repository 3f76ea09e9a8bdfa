#include "exchange/EdgeCollector.h"

#include <algorithm>
#include <cstring>

#include "document/GraphDocument.h"
#include "document/WorkerPool.h"

namespace {

// A power of two above twice the most ids.
constexpr std::size_t kSlots = std::size_t(1) << 15;
static_assert(kSlots >= 2 * std::size_t(kMaxNodes));

bool same(const std::string& kept, std::string_view id) {
    return kept.size() == id.size() && std::memcmp(kept.data(), id.data(), id.size()) == 0;
}

}  // namespace

EdgeCollector::EdgeCollector(GraphStorage storage, std::size_t mostWaiting)
    : storage_(storage),
      mostWaiting_(mostWaiting != 0                 ? mostWaiting
                   : storage == GraphStorage::Dense ? kMostWaitingEdges
                                                    : kFirstThinning),
      slotHashes_(kSlots),
      slots_(kSlots) {}

int EdgeCollector::find(std::string_view id, uint32_t hash) const {
    for (std::size_t slot = hash & (kSlots - 1); slots_[slot] != 0;
         slot = (slot + 1) & (kSlots - 1)) {
        const int index = slots_[slot] - 1;
        if (slotHashes_[slot] == hash && same(ids_[std::size_t(index)], id)) return index;
    }
    return -1;
}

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
    if (edges_.size() == mostWaiting_) {
        if (storage_ == GraphStorage::Dense)
            spill();
        else
            thinOut();
    }
    edges_.push_back({uint16_t(source), uint16_t(target), weight});
}

void EdgeCollector::add(const SparseEdge* edges, std::size_t count) {
    while (count > 0) {
        if (edges_.size() == mostWaiting_) {
            if (storage_ == GraphStorage::Dense)
                spill();
            else
                thinOut();
        }
        const std::size_t taken = std::min(count, mostWaiting_ - edges_.size());
        edges_.insert(edges_.end(), edges, edges + taken);
        edges += taken;
        count -= taken;
    }
}

void EdgeCollector::spill() {
    if (spilled_.empty()) spilled_ = WeightMatrix::zeroed(kMaxNodes);
    for (const Edge& e : edges_) spilled_.row(e.source)[e.target] = e.weight;
    edges_.clear();
}

// Drops each triple that a later one between the same two ids replaces, going
// from the last triple back and marking each pair of ids met in a bit of its own;
// the rest keep their file order, since two ids may yet stand for the same node
// (numbers written differently), between which the file order decides. When the
// triples kept still fill half the room, the room doubles, so that each triple is
// looked at a bounded number of times.
void EdgeCollector::thinOut() {
    const std::size_t ids = std::size_t(kMaxNodes);
    std::vector<uint64_t> met((ids * ids + 63) / 64, 0);
    std::size_t kept = edges_.size();
    for (std::size_t i = edges_.size(); i-- > 0;) {
        const std::size_t pair = std::size_t(edges_[i].source) * ids + edges_[i].target;
        uint64_t& word = met[pair / 64];
        const uint64_t bit = uint64_t(1) << (pair % 64);
        if (word & bit) continue;
        word |= bit;
        edges_[--kept] = edges_[i];
    }
    edges_.erase(edges_.begin(), edges_.begin() + std::ptrdiff_t(kept));
    while (edges_.size() * 2 >= mostWaiting_) mostWaiting_ *= 2;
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
