/*
 * Runs one graph layout at a time as a background task and keeps at most one further request
 * waiting. request() starts a job or parks it and asks the running one to stop; when the task's
 * future finishes, finish() starts the parked job, then delivers or drops the outcome. Requests,
 * cancels and timeouts raise generation_, and an outcome carrying an older number is dropped. The
 * flag behind stop_ is the only state the task shares with the runner.
 */
#include "drawing/LayoutRunner.h"

#include <QFutureWatcher>
#include <exception>

#include "document/BackgroundTask.h"
#include "drawing/LargeLayout.h"

LayoutRunner::LayoutRunner(QObject* parent) : QObject(parent) {
    limit_.setSingleShot(true);
    limit_.setInterval(int(std::chrono::milliseconds(kLongestLayout).count()));
    connect(&limit_, &QTimer::timeout, this, [this] {
        if (!running_) return;
        // The result comes too late to be shown; a child process ends at once.
        stopRunning();
        // A layout in this process ignores the flag and runs on, so its late result must no longer
        // match. running_ stays true until finish(), and a request made meanwhile waits.
        ++generation_;
        waiting_.reset();
        emit timedOut(runningStyle_);
    });
}

LayoutRunner::~LayoutRunner() {
    // A child process still running is stopped; nothing is delivered any more.
    stopRunning();
}

bool LayoutRunner::busy() const {
    return running_ || waiting_.has_value();
}

int64_t LayoutRunner::runningFor() const {
    return running_ ? clock_.elapsed() : 0;
}

void LayoutRunner::stopRunning() {
    if (stop_) stop_->store(true);
}

void LayoutRunner::request(GraphToDraw snapshot, LayoutStyle style) {
    ++generation_;
    Job job{std::move(snapshot), style};
    if (running_) {
        waiting_ = std::move(job);
        stopRunning();
    } else {
        start(std::move(job));
    }
}

void LayoutRunner::cancel() {
    ++generation_;
    waiting_.reset();
    stopRunning();
}

void LayoutRunner::start(Job job) {
    running_ = true;
    runningStyle_ = job.style;
    clock_.start();
    limit_.start();
    // A new flag for each layout, so an earlier stop cannot end this one. The task holds its own
    // reference, which keeps the flag alive after the runner resets it or is destroyed.
    stop_ = std::make_shared<std::atomic<bool>>(false);
    const bool detailed = IsDetailed(job.snapshot, job.style);
    std::vector<QPointF> from;
    if (detailed && job.style == LayoutStyle::Force &&
        positions_.size() == job.snapshot.names.size())
        from = positions_;
    const uint64_t generation = generation_;
    const LayoutStyle style = job.style;
    // The task owns its copy of the graph. The watcher belongs to the runner, so a
    // layout that ends after the runner has gone is delivered nowhere.
    auto* watcher = new QFutureWatcher<Outcome>(this);
    connect(watcher, &QFutureWatcher<Outcome>::finished, this, [this, watcher, generation, style] {
        Outcome outcome;
        // Without a result there is nothing to read; the layout then counts as stopped, and no
        // failure is reported.
        if (watcher->future().resultCount() > 0)
            outcome = watcher->result();
        else
            outcome.stopped = true;
        watcher->deleteLater();
        finish(generation, style, std::move(outcome));
    });
    watcher->setFuture(
        InBackground([style, detailed, stop = stop_, snapshot = std::move(job.snapshot),
                      from = std::move(from)]() -> Outcome {
            Outcome outcome;
            try {
                outcome.drawing =
                    detailed ? LayOut(snapshot, style, from) : LayOutLarge(snapshot, style, *stop);
            } catch (const LayoutStopped&) {
                // LayoutStopped is a std::exception too, so it has to be caught first, or a stop
                // would be shown as an error.
                outcome.stopped = true;
            } catch (const std::exception& error) {
                outcome.error = QString::fromUtf8(error.what());
            }
            return outcome;
        }));
    emit started();
}

void LayoutRunner::finish(uint64_t generation, LayoutStyle style, Outcome outcome) {
    running_ = false;
    limit_.stop();
    stop_.reset();
    // The next job starts first, so busy() is already true when ended() goes out. If layout 1 ran
    // while request 2 waited, generation_ is 2 and the outcome of 1 is dropped below.
    if (waiting_) {
        Job next = std::move(*waiting_);
        waiting_.reset();
        start(std::move(next));
    }
    if (generation != generation_ || outcome.stopped) {
        emit ended();
        return;
    }
    if (!outcome.drawing) {
        emit failed(outcome.error);
        emit ended();
        return;
    }
    // Only the node count is tested, so positions from the command are kept too when just the
    // edges were too many.
    if (style == LayoutStyle::Force &&
        outcome.drawing->nodes.size() <= std::size_t(DetailedLimitsFor(style).nodes)) {
        positions_.clear();
        for (const DrawnNode& node : outcome.drawing->nodes) positions_.push_back(node.center);
    }
    emit laidOut(*outcome.drawing, style);
    emit ended();
}
