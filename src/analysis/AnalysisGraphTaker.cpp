#include "analysis/AnalysisGraphTaker.h"

#include <algorithm>

#include "document/IntegerCells.h"

TakenGraph::TakenGraph(int nodes, std::vector<QString> names, std::vector<GraphRows> rows)
    : nodes_(nodes), names_(std::move(names)), rows_(std::move(rows)) {}

const AnalysisGraph& TakenGraph::graph() const {
    std::call_once(joined_, [this] { graph_ = JoinGraphRows(nodes_, names_, std::move(rows_)); });
    return graph_;
}

AnalysisGraphTaker::AnalysisGraphTaker(IntegerCells& cells, QObject* parent)
    : AnalysisGraphTaker(cells, Limits(), parent) {}

AnalysisGraphTaker::AnalysisGraphTaker(IntegerCells& cells, Limits limits, QObject* parent)
    : SlicedRead(cells, limits, parent) {}

void AnalysisGraphTaker::take(Ready ready) {
    if (!busy()) {
        if (std::shared_ptr<const TakenGraph> last = last_.lock()) {
            ready(std::move(last));
            return;
        }
        startRead();
    }
    waiting_.push_back(std::move(ready));
}

std::size_t AnalysisGraphTaker::beginRead(int nodes) {
    nodes_ = nodes;
    // A quarter of the usual band, so that a slice overruns its time by little
    // even when it waits for a band that a helper, preempted by other load, holds.
    bandRows_ = limits().bandRows > 0 ? limits().bandRows : std::max(1, GraphRowsBand(nodes_) / 4);
    bands_.assign(std::size_t((nodes_ + bandRows_ - 1) / bandRows_), GraphRows());
    return bands_.size();
}

void AnalysisGraphTaker::readBand(const int32_t* values, std::size_t band) {
    const int first = int(band) * bandRows_;
    bands_[band] = TakeGraphRows(nodes_, values, first, std::min(nodes_, first + bandRows_));
}

void AnalysisGraphTaker::areaChanged(const QRect& area) {
    for (int band = area.top() / bandRows_; band <= area.bottom() / bandRows_; ++band)
        markBand(std::size_t(band));
}

void AnalysisGraphTaker::endRead() {
    auto taken = std::make_shared<const TakenGraph>(
        nodes_, nodes_ > 0 ? AnalysisNodeNames(cells_) : std::vector<QString>(), std::move(bands_));
    bands_.clear();
    last_ = taken;
    // A request made by one of them starts a take of its own, or, with no edit
    // since, gets this graph at once.
    const std::vector<Ready> ready = std::move(waiting_);
    waiting_.clear();
    for (const Ready& deliver : ready) deliver(taken);
}
