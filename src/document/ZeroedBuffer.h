#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>

// A block of 32-bit cells that starts out zero. It comes from calloc, so a large
// block is zero pages from the system and costs nothing until it is written.
class ZeroedBuffer {
public:
    ZeroedBuffer() = default;

    // Returns an empty buffer when the memory cannot be had.
    static ZeroedBuffer tryAllocate(std::size_t count) {
        ZeroedBuffer buffer;
        if (count == 0) return buffer;
        buffer.cells_.reset(static_cast<int32_t*>(std::calloc(count, sizeof(int32_t))));
        if (buffer.cells_) buffer.count_ = count;
        return buffer;
    }

    ZeroedBuffer(ZeroedBuffer&& other) noexcept
        : cells_(std::move(other.cells_)), count_(std::exchange(other.count_, 0)) {}
    ZeroedBuffer& operator=(ZeroedBuffer&& other) noexcept {
        cells_ = std::move(other.cells_);
        count_ = std::exchange(other.count_, 0);
        return *this;
    }

    // Keeps the first min(count, size()) cells; cells beyond them are undefined, not
    // zero. A large block grows or shrinks by remapping its pages, without a copy.
    // Returns false, with the buffer unchanged, when the memory cannot be had.
    bool resize(std::size_t count) {
        if (count == 0) {
            *this = ZeroedBuffer();
            return true;
        }
        void* moved = std::realloc(cells_.get(), count * sizeof(int32_t));
        if (!moved) {
            // A block that cannot shrink in place still holds the smaller one.
            if (count > count_) return false;
            count_ = count;
            return true;
        }
        (void)cells_.release();
        cells_.reset(static_cast<int32_t*>(moved));
        count_ = count;
        return true;
    }

    // Gives the block's pages back to the system a few at a time, so that page
    // faults of other threads meanwhile wait for a step, not for the whole block:
    // unmapping 400 MB at once holds every new page of the process up for 60 to
    // 100 ms. The cells read 0 afterwards.
    void giveBackPages() {
        const std::size_t page = std::size_t(sysconf(_SC_PAGESIZE));
        auto begin = (reinterpret_cast<std::uintptr_t>(cells_.get()) + page - 1) / page * page;
        const auto end = (reinterpret_cast<std::uintptr_t>(cells_.get() + count_)) / page * page;
        constexpr std::size_t kStep = std::size_t(8) << 20;
        for (; begin < end; begin += std::min<std::uintptr_t>(kStep, end - begin))
            madvise(reinterpret_cast<void*>(begin), std::min<std::uintptr_t>(kStep, end - begin),
                    MADV_DONTNEED);
    }

    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    int32_t* data() { return cells_.get(); }
    const int32_t* data() const { return cells_.get(); }

private:
    struct Free {
        void operator()(int32_t* p) const { std::free(p); }
    };
    std::unique_ptr<int32_t[], Free> cells_;
    std::size_t count_ = 0;
};
