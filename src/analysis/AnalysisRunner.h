#pragma once

#include <QObject>
#include <functional>
#include <memory>

#include "analysis/AnalysisGraph.h"

class QThread;

// Runs one computation at a time beside the GUI thread, so that the grid stays
// editable meanwhile. The computation's parallel parts run on the worker pool;
// this only keeps the one thread that waits for them off the GUI thread.
//
// A computation returns what to do with its result back on the runner's thread;
// when it is cancelled (AnalysisCancelled) nothing is done, when it fails
// (AnalysisError, std::bad_alloc) failed() tells why.
class AnalysisRunner : public QObject {
    Q_OBJECT
public:
    using Delivery = std::function<void()>;
    using Work = std::function<Delivery(AnalysisControl& control)>;

    explicit AnalysisRunner(QObject* parent = nullptr);
    // Cancels the computation running and waits for it.
    ~AnalysisRunner() override;

    // Starts work, or, while another runs, cancels that one and starts work once it
    // has stopped (a waiting one is replaced).
    void run(Work work);
    void cancel();
    bool busy() const { return thread_ != nullptr; }
    // The running computation's progress, or nothing.
    const AnalysisControl* control() const { return control_.get(); }

signals:
    void failed(const QString& reason);
    // A computation ended, delivered, cancelled or failed, and none waits.
    void idle();

private:
    void start(Work work);
    void ended();

    QThread* thread_ = nullptr;
    std::unique_ptr<AnalysisControl> control_;
    Delivery delivery_;
    QString failure_;
    Work waiting_;
};
