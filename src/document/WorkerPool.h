#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The program's one pool of worker threads, for work on whole documents: reading
// and writing the exchange files' bodies, filling and copying the grid's storage,
// and the drawing's layouts, pictures and files in the background.
//
// The pool never holds more threads than the machine lets this process run at
// once (its CPU affinity), and at least one, so that work in the background never
// waits for the GUI thread. Its threads start only when work asks for them, as
// many as it asks for: small work that runs on the calling thread alone costs no
// thread. With one worker, every ForEach takes its plain sequential path.
//
// Why it is made the way it is:
// - The calling thread takes part in its own ForEach. A caller never waits idle
//   for helpers that are busy elsewhere (with another ForEach or a task in the
//   background): whatever no helper takes, it does itself, so nothing can dead-
//   lock and the work ends even when no helper is free.
// - The first failing row's error wins: of several tasks that throw, the one of
//   the lowest index is rethrown, which is the error the sequential path would
//   have met first. A reader therefore names the same line, whatever the thread
//   count.
// - alongside lets a reader go on with its own work (taking the next chunk of the
//   file) while the helpers convert the chunk before; its error comes before any
//   task's, as it comes first in the file.
// - ScopedLimits exist so that tests and fuzzers reach the parallel and chunked
//   paths on any machine and any input size.
// - A task in the background (RunInBackground) takes one helper until it ends; a
//   ForEach meanwhile runs with the helpers left. So the program as a whole never
//   runs more threads than cores, whatever mix of work it has.
namespace WorkerPool {

// How many threads take part in a ForEach, the calling thread included.
int WorkerCount();

// The bytes one step of the parallel body readers and writers takes at a time.
std::size_t ChunkBytes();

// Whether the chunked paths are to be taken whatever the worker count, so that
// tests and fuzzers try small chunks on any machine.
bool ChunkingForced();

// Runs task(i) for every i in [0, count) on the pool, the calling thread taking
// part, and returns when all have ended. alongside, when given, runs on the
// calling thread first, while the pool starts on the tasks. An exception of a
// task or of alongside is rethrown once every task has ended: alongside's first,
// else the one of the lowest i. With one worker everything runs here in order,
// and the first exception ends it.
void ForEach(std::size_t count, const std::function<void(std::size_t)>& task,
             const std::function<void()>& alongside = {});

// Runs task on a helper and returns at once. Tasks run in the order given, as
// helpers become free. task reports its outcome itself (e.g. through a QPromise,
// see BackgroundTask.h); an exception it throws is dropped. At the program's end,
// tasks not yet begun are dropped and a running one is waited for: a long task
// watches a flag of its own to end early.
void RunInBackground(std::function<void()> task);

// Splits [0, total) into at most WorkerCount() ranges of at least grain items
// each and runs part(begin, end) for each range.
void ForRanges(std::size_t total, std::size_t grain,
               const std::function<void(std::size_t begin, std::size_t end)>& part);

// count cells copied or set, in parts on the pool when there are many: a large
// block is copied or set at the speed of several cores' memory traffic.
void CopyCells(int32_t* to, const int32_t* from, std::size_t count);
void FillCells(int32_t* to, std::size_t count, int32_t value);

// How many helper threads the pool has started so far; they stay until the
// program ends.
int StartedThreads();

// For tests, fuzzers and benchmarks: at most `workers` threads (never more than
// the machine has) and, when chunkBytes is not 0, chunks of that many bytes on
// the chunked paths even with one worker; the limits before come back at the end
// of the scope.
class ScopedLimits {
public:
    ScopedLimits(int workers, std::size_t chunkBytes);
    ~ScopedLimits();
    ScopedLimits(const ScopedLimits&) = delete;
    ScopedLimits& operator=(const ScopedLimits&) = delete;

private:
    int previousWorkers_;
    std::size_t previousChunkBytes_;
};

}  // namespace WorkerPool
