#include "document/WorkerPool.h"

#include <sched.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace WorkerPool {

namespace {

constexpr std::size_t kChunkBytes = std::size_t(8) << 20;

// The CPUs this process may run on; taskset and cgroups narrow it.
int machineThreads() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
    return std::max(1, int(std::thread::hardware_concurrency()));
}

int machineLimit() {
    static const int threads = machineThreads();
    return threads;
}

std::atomic<int> workerLimit{0};  // 0: as many as the machine has
std::atomic<std::size_t> forcedChunkBytes{0};

// One ForEach: the helpers and the calling thread take indexes until none is left.
struct Job {
    const std::function<void(std::size_t)>* task;
    std::size_t count;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;
    std::exception_ptr error;  // of the lowest index, under mutex
    std::size_t errorIndex = 0;
    int helpersWanted = 0;            // under the pool's mutex
    std::shared_ptr<void> keepAlive;  // what task points into, for a job nobody waits for

    void work() {
        for (;;) {
            const std::size_t i = next.fetch_add(1, std::memory_order_relaxed);
            if (i >= count) return;
            try {
                (*task)(i);
            } catch (...) {
                std::lock_guard lock(mutex);
                if (!error || i < errorIndex) {
                    error = std::current_exception();
                    errorIndex = i;
                }
            }
            if (finished.fetch_add(1, std::memory_order_acq_rel) + 1 == count) {
                std::lock_guard lock(mutex);
                allFinished.notify_all();
            }
        }
    }

    void wait() {
        std::unique_lock lock(mutex);
        allFinished.wait(lock,
                         [this] { return finished.load(std::memory_order_acquire) == count; });
    }
};

// The helpers start as the work asks for them, not before: a program that only
// ever runs small work, or none, starts no thread at all, and a ForEach of three
// tasks starts two at most.
class Pool {
public:
    explicit Pool(int most) : most_(most) {}
    ~Pool() {
        std::vector<std::thread> threads;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
            threads.swap(threads_);
        }
        wake_.notify_all();
        for (std::thread& thread : threads) thread.join();
    }

    void post(const std::shared_ptr<Job>& job, int helpers) {
        {
            std::lock_guard lock(mutex_);
            job->helpersWanted = helpers;
            jobs_.push_back(job);
            wanted_ += helpers;
            // Each waiting helper takes one of the places wanted; for the rest new
            // ones start, as long as there is room. Should the system refuse a
            // thread, the callers take part and do the work themselves.
            try {
                while (wanted_ > waiting_ + starting_ && int(threads_.size()) < most_) {
                    threads_.emplace_back([this] { run(); });
                    ++starting_;
                }
            } catch (const std::system_error&) {
            }
        }
        for (int i = 0; i < helpers; ++i) wake_.notify_one();
    }

    int started() {
        std::lock_guard lock(mutex_);
        return int(threads_.size());
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        --starting_;
        for (;;) {
            ++waiting_;
            wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --waiting_;
            if (stopping_) return;
            std::shared_ptr<Job> job = jobs_.front();
            --wanted_;
            if (--job->helpersWanted == 0) jobs_.pop_front();
            lock.unlock();
            job->work();
            job.reset();
            lock.lock();
        }
    }

    const int most_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::shared_ptr<Job>> jobs_;
    int wanted_ = 0;    // places the queued jobs want filled
    int waiting_ = 0;   // helpers waiting for a job
    int starting_ = 0;  // helpers started that have not yet begun to wait
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

Pool& pool() {
    static Pool instance(std::max(machineLimit() - 1, 1));
    return instance;
}

}  // namespace

int StartedThreads() {
    return pool().started();
}

int WorkerCount() {
    const int limit = workerLimit.load(std::memory_order_relaxed);
    return limit > 0 ? std::min(limit, machineLimit()) : machineLimit();
}

std::size_t ChunkBytes() {
    const std::size_t forced = forcedChunkBytes.load(std::memory_order_relaxed);
    return forced != 0 ? forced : kChunkBytes;
}

bool ChunkingForced() {
    return forcedChunkBytes.load(std::memory_order_relaxed) != 0;
}

void ForEach(std::size_t count, const std::function<void(std::size_t)>& task,
             const std::function<void()>& alongside) {
    const int workers = WorkerCount();
    if (workers <= 1 || (count <= 1 && !alongside)) {
        if (alongside) alongside();
        for (std::size_t i = 0; i < count; ++i) task(i);
        return;
    }
    auto job = std::make_shared<Job>();
    job->task = &task;
    job->count = count;
    // The calling thread takes a task itself, unless it is busy alongside first.
    const int helpers =
        int(std::min<std::size_t>(std::size_t(workers - 1), alongside ? count : count - 1));
    if (helpers > 0) pool().post(job, helpers);
    std::exception_ptr alongsideError;
    if (alongside) {
        try {
            alongside();
        } catch (...) {
            alongsideError = std::current_exception();
        }
    }
    job->work();
    job->wait();
    // The helpers that have not started yet find no index left; they only touch
    // the job, which they share.
    if (alongsideError) std::rethrow_exception(alongsideError);
    if (job->error) std::rethrow_exception(job->error);
}

void RunInBackground(std::function<void()> task) {
    // A job of one index, waited for by nobody: its helper holds it until it ends.
    struct Background {
        std::function<void()> task;
        std::function<void(std::size_t)> step;
    };
    auto background = std::make_shared<Background>();
    background->task = std::move(task);
    auto owned = std::make_shared<Job>();
    background->step = [background = background.get()](std::size_t) { background->task(); };
    owned->task = &background->step;
    owned->count = 1;
    owned->keepAlive = background;
    pool().post(owned, 1);
}

void ForRanges(std::size_t total, std::size_t grain,
               const std::function<void(std::size_t begin, std::size_t end)>& part) {
    if (total == 0) return;
    const std::size_t ranges = std::clamp<std::size_t>(total / std::max<std::size_t>(grain, 1), 1,
                                                       std::size_t(WorkerCount()));
    if (ranges == 1) {
        part(0, total);
        return;
    }
    ForEach(ranges, [&](std::size_t i) { part(total * i / ranges, total * (i + 1) / ranges); });
}

namespace {

// Parts of at least 4 MB: below that a thread's wake-up costs more than it saves.
constexpr std::size_t kCellGrain = (std::size_t(4) << 20) / sizeof(int32_t);

// Beyond this a fill no longer fits the caches: its stores go straight to memory,
// without reading each line into the cache first.
constexpr std::size_t kStreamingCells = (std::size_t(32) << 20) / sizeof(int32_t);

void fillRange(int32_t* to, std::size_t count, int32_t value, bool streaming) {
    if (value == 0) {
        std::memset(to, 0, count * sizeof(int32_t));
        return;
    }
#if defined(__SSE2__)
    if (streaming) {
        for (; count > 0 && reinterpret_cast<std::uintptr_t>(to) % sizeof(__m128i) != 0; --count)
            *to++ = value;
        const __m128i four = _mm_set1_epi32(value);
        __m128i* blocks = reinterpret_cast<__m128i*>(to);
        const std::size_t blockCount = count / 4;
        for (std::size_t i = 0; i < blockCount; ++i) _mm_stream_si128(blocks + i, four);
        _mm_sfence();
        to += blockCount * 4;
        count -= blockCount * 4;
    }
#else
    (void)streaming;
#endif
    std::fill(to, to + count, value);
}

}  // namespace

void CopyCells(int32_t* to, const int32_t* from, std::size_t count) {
    ForRanges(count, kCellGrain, [=](std::size_t begin, std::size_t end) {
        std::memcpy(to + begin, from + begin, (end - begin) * sizeof(int32_t));
    });
}

void FillCells(int32_t* to, std::size_t count, int32_t value) {
    const bool streaming = count >= kStreamingCells;
    ForRanges(count, kCellGrain, [=](std::size_t begin, std::size_t end) {
        fillRange(to + begin, end - begin, value, streaming);
    });
}

ScopedLimits::ScopedLimits(int workers, std::size_t chunkBytes)
    : previousWorkers_(workerLimit.exchange(std::max(workers, 1))),
      previousChunkBytes_(forcedChunkBytes.exchange(chunkBytes)) {}

ScopedLimits::~ScopedLimits() {
    workerLimit.store(previousWorkers_);
    forcedChunkBytes.store(previousChunkBytes_);
}

}  // namespace WorkerPool
