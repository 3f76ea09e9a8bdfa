#include "analysis/AnalysisRunner.h"

#include <malloc.h>

#include <QThread>

AnalysisRunner::AnalysisRunner(QObject* parent) : QObject(parent) {}

AnalysisRunner::~AnalysisRunner() {
    if (!thread_) return;
    control_->cancelled = true;
    thread_->wait();
    delete thread_;
}

void AnalysisRunner::run(Work work) {
    if (thread_) {
        waiting_ = std::move(work);
        control_->cancelled = true;
        return;
    }
    start(std::move(work));
}

void AnalysisRunner::cancel() {
    waiting_ = nullptr;
    if (control_) control_->cancelled = true;
}

void AnalysisRunner::start(Work work) {
    control_ = std::make_unique<AnalysisControl>();
    delivery_ = nullptr;
    failure_.clear();
    thread_ = QThread::create([this, work = std::move(work)]() mutable {
        // delivery_ and failure_ are read only after the thread has ended.
        try {
            delivery_ = work(*control_);
        } catch (const AnalysisCancelled&) {
        } catch (const AnalysisError& error) {
            failure_ = QString::fromUtf8(error.what());
        } catch (const std::bad_alloc&) {
            failure_ = QStringLiteral("Nicht genügend Arbeitsspeicher");
        }
        // What the computation held (the graph, when it was the last to hold it,
        // and its working memory, freed in the pool's threads too) goes back to the
        // system here rather than staying with the allocator: at 10^6 edges, 80 MB
        // at rest (bench_graphwindow).
        work = nullptr;
        malloc_trim(0);
    });
    connect(thread_, &QThread::finished, this, &AnalysisRunner::ended);
    thread_->start();
}

void AnalysisRunner::ended() {
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    const bool cancelled = control_->cancelled;
    Delivery delivery = std::move(delivery_);
    const QString failure = failure_;
    control_.reset();
    if (!cancelled) {
        if (delivery) delivery();
        if (!failure.isEmpty()) emit failed(failure);
    }
    if (waiting_) {
        start(std::exchange(waiting_, nullptr));
        return;
    }
    emit idle();
}
