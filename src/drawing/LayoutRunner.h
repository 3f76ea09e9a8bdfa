#pragma once

#include <QObject>
#include <QPointF>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "drawing/GraphLayout.h"

// Lays graphs out on a worker thread, one at a time, and hands the results back on
// the thread the runner lives on. A request made while a layout runs waits, and a
// newer one replaces it; only the result of the newest request is delivered. A
// force-directed layout starts where the last one left the nodes, as long as the
// node count is the same.
class LayoutRunner : public QObject {
    Q_OBJECT
public:
    explicit LayoutRunner(QObject* parent = nullptr);
    ~LayoutRunner() override;

    void request(GraphToDraw snapshot, LayoutStyle style);
    // Whether a layout runs or waits.
    bool busy() const;
    // Delivers no result of the requests made so far; a running layout still ends.
    void cancel();
    // Forgets where the nodes were, so the next layout starts afresh.
    void forgetPositions() { positions_.clear(); }

signals:
    void laidOut(const GraphDrawing& drawing, LayoutStyle style);
    void failed(const QString& text);

private:
    struct Job {
        GraphToDraw snapshot;
        LayoutStyle style;
    };
    struct Outcome {
        std::optional<GraphDrawing> drawing;
        QString error;
    };
    void start(Job job);
    void finish(uint64_t generation, LayoutStyle style, Outcome outcome);

    std::optional<Job> waiting_;
    bool running_ = false;
    uint64_t generation_ = 0;  // of the newest request
    std::vector<QPointF> positions_;
};
