#pragma once

#include <cstddef>
#include <memory>
#include <utility>

// The block a reader reads into, its unread bytes [begin, end) somewhere in it.
// It comes from malloc, so that a record longer than the block grows it with
// realloc: a large block grows in place or is remapped, and the record is not
// held twice while it grows. Throws std::bad_alloc when the room cannot be had.
class GrowingBuffer {
public:
    GrowingBuffer() = default;  // no block; capacity() is 0
    explicit GrowingBuffer(std::size_t capacity);

    char* data() const { return block_.get(); }
    std::size_t capacity() const { return capacity_; }
    explicit operator bool() const { return block_ != nullptr; }

    // Room after end for more bytes: with nothing unread the block starts afresh;
    // a full block moves the unread bytes to its start, or, when they fill all of
    // it, doubles.
    void makeRoom(std::size_t& begin, std::size_t& end);
    // The unread bytes to the block's start, in one stretch with what follows.
    void moveToFront(std::size_t& begin, std::size_t& end);
    // At least `bytes` of room; what the block holds stays.
    void reserve(std::size_t bytes);
    // A block of exactly `bytes` in place of this one, freed first; what it held is gone.
    void renew(std::size_t bytes);

    friend void swap(GrowingBuffer& a, GrowingBuffer& b) noexcept {
        a.block_.swap(b.block_);
        std::swap(a.capacity_, b.capacity_);
    }

private:
    struct Free {
        void operator()(char* block) const;
    };
    std::unique_ptr<char[], Free> block_;
    std::size_t capacity_ = 0;
};
