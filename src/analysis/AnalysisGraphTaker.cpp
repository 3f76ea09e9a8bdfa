#include "analysis/AnalysisGraphTaker.h"

#include <QElapsedTimer>
#include <algorithm>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"

TakenGraph::TakenGraph(int nodes, std::vector<QString> names, std::vector<GraphRows> rows)
    : nodes_(nodes), names_(std::move(names)), rows_(std::move(rows)) {}

const AnalysisGraph& TakenGraph::graph() const {
    std::call_once(joined_, [this] { graph_ = JoinGraphRows(nodes_, names_, std::move(rows_)); });
    return graph_;
}

AnalysisGraphTaker::AnalysisGraphTaker(IntegerCells& cells, QObject* parent)
    : AnalysisGraphTaker(cells, Limits(), parent) {}

AnalysisGraphTaker::AnalysisGraphTaker(IntegerCells& cells, Limits limits, QObject* parent)
    : QObject(parent), cells_(cells), limits_(limits) {
    timer_.setSingleShot(true);
    timer_.setInterval(0);
    connect(&timer_, &QTimer::timeout, this, &AnalysisGraphTaker::slice);
    cells_.addObserver(this);
}

AnalysisGraphTaker::~AnalysisGraphTaker() {
    cells_.removeObserver(this);
}

void AnalysisGraphTaker::take(Ready ready) {
    if (!busy()) {
        if (std::shared_ptr<const TakenGraph> last = last_.lock()) {
            ready(std::move(last));
            return;
        }
        nodes_ = -1;
        timer_.start();
    }
    waiting_.push_back(std::move(ready));
}

void AnalysisGraphTaker::cellsChanged(const CellsChange& change) {
    last_.reset();
    if (!busy() || nodes_ < 0) return;
    if (change.kind == CellsChange::Kind::Resized) {
        nodes_ = -1;
        return;
    }
    if (change.kind == CellsChange::Kind::Fixed) return;  // the names are read at the end
    const int first = std::max(0, change.area.top() - cells_.fixedRows());
    const int last = std::min(nodes_ - 1, change.area.bottom() - cells_.fixedRows());
    if (first > last) return;
    for (int band = first / bandRows_; band <= last / bandRows_; ++band)
        if (!marked_[std::size_t(band)]) {
            marked_[std::size_t(band)] = 1;
            ++markedCount_;
        }
}

void AnalysisGraphTaker::restart() {
    nodes_ = cells_.valueCols() == cells_.valueRows() ? cells_.valueCols() : 0;
    // A quarter of the usual band, so that a slice overruns its time by little
    // even when it waits for a band that a helper, preempted by other load, holds.
    bandRows_ = limits_.bandRows > 0 ? limits_.bandRows : std::max(1, GraphRowsBand(nodes_) / 4);
    const std::size_t bands = std::size_t((nodes_ + bandRows_ - 1) / bandRows_);
    bands_.assign(bands, GraphRows());
    marked_.assign(bands, 1);
    markedCount_ = bands;
}

void AnalysisGraphTaker::slice() {
    if (!busy()) return;
    QElapsedTimer clock;
    clock.start();
    if (nodes_ < 0) restart();
    std::vector<std::size_t> todo;
    todo.reserve(markedCount_);
    for (std::size_t band = 0; band < marked_.size(); ++band)
        if (marked_[band]) todo.push_back(band);
    // Bands are read until the slice's time is up, the first whatever the time, so
    // that every slice gets on.
    const qint64 budget = qint64(limits_.sliceMicroseconds) * 1000;
    std::vector<uint8_t> read(todo.size(), 0);
    const int32_t* values = cells_.values();
    WorkerPool::ForEach(todo.size(), [&](std::size_t k) {
        if (k > 0 && clock.nsecsElapsed() >= budget) return;
        const int first = int(todo[k]) * bandRows_;
        bands_[todo[k]] = TakeGraphRows(nodes_, values, first, std::min(nodes_, first + bandRows_));
        read[k] = 1;
    });
    for (std::size_t k = 0; k < todo.size(); ++k)
        if (read[k]) {
            marked_[todo[k]] = 0;
            --markedCount_;
        }
    if (markedCount_ == 0) finish();
    longestSlice_ = std::max(longestSlice_, clock.nsecsElapsed());
    if (busy()) timer_.start();
}

void AnalysisGraphTaker::finish() {
    auto taken = std::make_shared<const TakenGraph>(
        nodes_, nodes_ > 0 ? AnalysisNodeNames(cells_) : std::vector<QString>(), std::move(bands_));
    bands_.clear();
    marked_.clear();
    nodes_ = -1;
    last_ = taken;
    // A request made by one of them starts a take of its own, or, with no edit
    // since, gets this graph at once.
    const std::vector<Ready> ready = std::move(waiting_);
    waiting_.clear();
    for (const Ready& deliver : ready) deliver(taken);
}
