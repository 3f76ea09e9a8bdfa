#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

// The program's one pool of worker threads, for work on whole documents: reading
// and writing the exchange files' bodies, filling and copying the grid's storage.
//
// The pool never holds more threads than the machine lets this process run at
// once (its CPU affinity). With one of them, every caller takes its plain
// sequential path.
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

// Splits [0, total) into at most WorkerCount() ranges of at least grain items
// each and runs part(begin, end) for each range.
void ForRanges(std::size_t total, std::size_t grain,
               const std::function<void(std::size_t begin, std::size_t end)>& part);

// count cells copied or set, in parts on the pool when there are many: a large
// block is copied or set at the speed of several cores' memory traffic.
void CopyCells(int32_t* to, const int32_t* from, std::size_t count);
void FillCells(int32_t* to, std::size_t count, int32_t value);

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
