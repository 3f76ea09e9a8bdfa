/*
 * Manages one malloc block whose unread range is kept by the caller as two offsets. makeRoom and
 * moveToFront update those offsets; pointers into the block do not survive a move or a growth.
 */
#include "textfiles/GrowingBuffer.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

char* allocateBlock(std::size_t size) {
    if (char* block = static_cast<char*>(std::malloc(size))) return block;
    throw std::bad_alloc();
}

}  // namespace

void GrowingBuffer::Free::operator()(char* block) const {
    std::free(block);
}

GrowingBuffer::GrowingBuffer(std::size_t capacity)
    : block_(allocateBlock(capacity)), capacity_(capacity) {}

void GrowingBuffer::makeRoom(std::size_t& begin, std::size_t& end) {
    if (begin == end) {
        begin = end = 0;
    } else if (end == capacity_) {
        // With capacity 8, [3, 8) becomes [0, 5) and leaves 3 bytes free, while [0, 8) grows the
        // block to 16.
        if (begin > 0)
            moveToFront(begin, end);
        else
            reserve(capacity_ * 2);
    }
}

void GrowingBuffer::moveToFront(std::size_t& begin, std::size_t& end) {
    if (begin == 0) return;
    std::memmove(block_.get(), block_.get() + begin, end - begin);
    end -= begin;
    begin = 0;
}

void GrowingBuffer::reserve(std::size_t bytes) {
    if (bytes <= capacity_) return;
    char* larger = static_cast<char*>(std::realloc(block_.get(), bytes));
    // A failed realloc leaves the old block valid and still owned. After success the old pointer
    // must be released, not freed again.
    if (!larger) throw std::bad_alloc();
    (void)block_.release();
    block_.reset(larger);
    capacity_ = bytes;
}

void GrowingBuffer::renew(std::size_t bytes) {
    block_.reset();
    // If the allocation below throws, the buffer is left consistently empty.
    capacity_ = 0;
    block_.reset(allocateBlock(bytes));
    capacity_ = bytes;
}
