#pragma once

#include <QFuture>
#include <QPromise>
#include <exception>
#include <memory>
#include <utility>

#include "document/WorkerPool.h"

// work() on the worker pool in the background, its result (or exception) in the
// future returned, for a QFutureWatcher on the GUI thread. A task dropped at the
// program's end leaves the future cancelled.
template <typename Work>
auto InBackground(Work work) -> QFuture<decltype(work())> {
    using Result = decltype(work());
    auto promise = std::make_shared<QPromise<Result>>();
    QFuture<Result> future = promise->future();
    promise->start();
    WorkerPool::RunInBackground([promise, work = std::move(work)]() mutable {
        try {
            promise->addResult(work());
        } catch (...) {
            promise->setException(std::current_exception());
        }
        promise->finish();
    });
    return future;
}
