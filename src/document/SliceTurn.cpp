/*
 * Runs queued slices one per timeout of a single-shot zero timer, in the order they were asked
 * for. request() puts a piece of work at the back, turn() takes the front one, and cancel() takes
 * a piece out again. requested_ marks a piece as queued, so none is in the queue twice.
 */
#include "document/SliceTurn.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <deque>

// The turns of the application's event loop, and whose slice each runs.
class SliceTurns : public QObject {
public:
    static SliceTurns* instance() {
        // Goes with the application object.
        static QPointer<SliceTurns> turns;
        if (!turns) turns = new SliceTurns(QCoreApplication::instance());
        return turns;
    }

    void add(SliceTurn* work) {
        waiting_.push_back(work);
        if (!timer_.isActive()) timer_.start();
    }

    bool empty() const { return waiting_.empty(); }

    void remove(SliceTurn* work) {
        waiting_.erase(std::remove(waiting_.begin(), waiting_.end(), work), waiting_.end());
    }

private:
    explicit SliceTurns(QObject* parent) : QObject(parent) {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &SliceTurns::turn);
    }

    void turn() {
        if (waiting_.empty()) return;
        SliceTurn* next = waiting_.front();
        waiting_.pop_front();
        // Cleared before the slice runs, or a request() from inside it would return early and the
        // work would stop. Nothing touches next after slice_(), which may have destroyed it.
        next->requested_ = false;
        if (!waiting_.empty()) timer_.start();
        // The slice may ask for its next turn, or end its work and go.
        next->slice_();
    }

    QTimer timer_;
    std::deque<SliceTurn*> waiting_;
};

void SliceTurn::request() {
    if (requested_) return;
    requested_ = true;
    SliceTurns::instance()->add(this);
}

void SliceTurn::cancel() {
    if (!requested_) return;
    requested_ = false;
    // Without an application object, instance() would build a new queue with no parent.
    if (QCoreApplication::instance()) SliceTurns::instance()->remove(this);
}

bool SliceTurn::anyRequested() {
    return QCoreApplication::instance() && !SliceTurns::instance()->empty();
}
