#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QString>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "drawing/GraphLayout.h"

// Lays graphs out in the background on the worker pool, one at a time, and hands
// the results back on the thread the runner lives on. Graphs within
// DetailedLimitsFor() are laid out in this process, larger ones by Graphviz's
// command (LargeLayout.h). A request made while a layout runs waits, and a newer
// one replaces it; a running layout of the command is stopped for it at once.
// Only the result of the newest request is delivered. A force-directed layout in
// this process starts where the last one left the nodes, as long as the node count
// is the same. No layout is waited for longer than kLongestLayout.
class LayoutRunner : public QObject {
    Q_OBJECT
public:
    explicit LayoutRunner(QObject* parent = nullptr);
    ~LayoutRunner() override;

    void request(GraphToDraw snapshot, LayoutStyle style);
    // Whether a layout runs or waits.
    bool busy() const;
    // How long the running layout has run, in milliseconds; 0 when none runs.
    int64_t runningFor() const;
    // Delivers no result of the requests made so far; a running layout of the
    // command is stopped, one in this process still ends.
    void cancel();
    // Forgets where the nodes were, so the next layout starts afresh.
    void forgetPositions() { positions_.clear(); }
    // For tests: the time a layout may take.
    void setTimeLimit(int milliseconds) { limit_.setInterval(milliseconds); }

signals:
    void started();
    void laidOut(const GraphDrawing& drawing, LayoutStyle style);
    void failed(const QString& text);
    // The newest layout took longer than it may, and was stopped.
    void timedOut(LayoutStyle style);
    // A layout has ended, delivered or not; busy() tells whether another runs.
    void ended();

private:
    struct Job {
        GraphToDraw snapshot;
        LayoutStyle style;
    };
    struct Outcome {
        std::optional<GraphDrawing> drawing;
        QString error;
        bool stopped = false;
    };
    void start(Job job);
    void finish(uint64_t generation, LayoutStyle style, Outcome outcome);
    void stopRunning();

    std::optional<Job> waiting_;
    bool running_ = false;
    LayoutStyle runningStyle_ = LayoutStyle::Force;
    std::shared_ptr<std::atomic<bool>> stop_;  // of the running layout
    QElapsedTimer clock_;                      // since the running layout began
    QTimer limit_;
    uint64_t generation_ = 0;  // of the newest request
    std::vector<QPointF> positions_;
};
