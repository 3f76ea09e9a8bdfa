#include "exchange/EdgeCollector.h"

#include "document/GraphDocument.h"
#include "document/WorkerPool.h"

namespace {

// 128 MiB of triples before they go into the matrix of ids.
constexpr std::size_t kMaxWaitingEdges = std::size_t(1) << 24;

}  // namespace

int EdgeCollector::intern(std::string_view id, int line) {
    const auto [it, fresh] = index_.try_emplace(std::string(id), int(ids_.size()));
    if (fresh) {
        if (int(ids_.size()) == kMaxNodes) {
            index_.erase(it);
            throw TooManyNodes{};
        }
        ids_.emplace_back(id);
        lines_.push_back(line);
    }
    return it->second;
}

void EdgeCollector::add(int source, int target, int32_t weight) {
    if (edges_.size() == kMaxWaitingEdges) spill();
    edges_.push_back({uint16_t(source), uint16_t(target), weight});
}

void EdgeCollector::spill() {
    if (spilled_.empty()) spilled_ = WeightMatrix::zeroed(kMaxNodes);
    for (const Edge& e : edges_) spilled_.row(e.source)[e.target] = e.weight;
    edges_.clear();
}

WeightMatrix EdgeCollector::build(int n, const std::vector<int>& position) {
    WeightMatrix weights = WeightMatrix::zeroed(n);
    // The edges land all over the matrix: its pages are had first, on every core.
    WorkerPool::FillCells(weights.data(), weights.cellCount(), 0);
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
    for (const Edge& e : edges_) weights.row(position[e.source])[position[e.target]] = e.weight;
    edges_ = {};
    return weights;
}
