#include "drawing/LayoutRunner.h"

#include <QFutureWatcher>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <exception>

namespace {

// One worker for the whole process: Graphviz runs one layout at a time anyway, and
// the pool waits for a running layout when the program ends.
QThreadPool& layoutPool() {
    static QThreadPool pool;
    pool.setMaxThreadCount(1);
    return pool;
}

}  // namespace

LayoutRunner::LayoutRunner(QObject* parent) : QObject(parent) {}

LayoutRunner::~LayoutRunner() = default;

bool LayoutRunner::busy() const {
    return running_ || waiting_.has_value();
}

void LayoutRunner::request(GraphToDraw snapshot, LayoutStyle style) {
    ++generation_;
    Job job{std::move(snapshot), style};
    if (running_)
        waiting_ = std::move(job);
    else
        start(std::move(job));
}

void LayoutRunner::cancel() {
    ++generation_;
    waiting_.reset();
}

void LayoutRunner::start(Job job) {
    running_ = true;
    std::vector<QPointF> from;
    if (job.style == LayoutStyle::Force && positions_.size() == job.snapshot.names.size())
        from = positions_;
    const uint64_t generation = generation_;
    const LayoutStyle style = job.style;
    // The worker owns its copy of the graph. The watcher belongs to the runner, so a
    // layout that ends after the runner has gone is delivered nowhere.
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation, style] {
        Outcome outcome = watcher->result();
        watcher->deleteLater();
        finish(generation, style, std::move(outcome));
    });
    watcher->setFuture(QtConcurrent::run(
        &layoutPool(),
        [style, snapshot = std::move(job.snapshot), from = std::move(from)]() -> Outcome {
            Outcome outcome;
            try {
                outcome.drawing = LayOut(snapshot, style, from);
            } catch (const std::exception& error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            return outcome;
        }));
}

void LayoutRunner::finish(uint64_t generation, LayoutStyle style, Outcome outcome) {
    running_ = false;
    if (waiting_) {
        Job next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    if (generation != generation_) return;
    if (!outcome.drawing) {
        emit failed(outcome.error);
        return;
    }
    if (style == LayoutStyle::Force) {
        positions_.clear();
        for (const DrawnNode& node : outcome.drawing->nodes) positions_.push_back(node.center);
    }
    emit laidOut(*outcome.drawing, style);
}
