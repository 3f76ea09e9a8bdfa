/*
 * Reads a file line by line through one buffer, in which the bytes from begin_ to end_ are still
 * unread. A line ends at a CR, and an LF right after it is skipped; an LF elsewhere stays in the
 * text. A returned line points into the buffer, so it must be used or copied before the next
 * readLine() or atEnd(), either of which may refill it.
 */
#include "LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileErrors.h"
#include "FileSystem.h"

namespace {

constexpr char kCtrlZ = 26;

}  // namespace

LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : path_(path),
      buffer_(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(blockSize, 1))),
      capacity_(std::max<std::size_t>(blockSize, 1)) {
    FileSystem& fs = ActiveFileSystem();
    fd_ = fs.open(path.c_str(), O_RDONLY | O_CLOEXEC, 0);
    if (fd_ < 0) ThrowFileError(errno, path_);
    struct stat info;
    // A folder can be opened for reading, so it is refused here. The destructor does not run when
    // a constructor throws, hence the close first.
    if (::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
        fs.close(fd_);
        fd_ = -1;
        ThrowFileError(EISDIR, path_);
    }
}

LineReader::~LineReader() {
    if (fd_ >= 0) ActiveFileSystem().close(fd_);
}

void LineReader::readBlock() {
    if (begin_ == end_) {
        begin_ = end_ = 0;
    } else if (end_ == capacity_) {
        // With a capacity of 8 and bytes 5 to 7 unread, those three move to the front and leave
        // room for five.
        if (begin_ > 0) {
            std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        } else {
            // One line fills the whole buffer.
            auto larger = std::make_unique_for_overwrite<char[]>(capacity_ * 2);
            std::memcpy(larger.get(), buffer_.get(), end_);
            buffer_ = std::move(larger);
            capacity_ *= 2;
        }
        end_ -= begin_;
        begin_ = 0;
    }
    ssize_t got;
    do {
        got = ActiveFileSystem().read(fd_, buffer_.get() + end_, capacity_ - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) ThrowFileError(errno, path_);
    if (got == 0) {
        ended_ = true;
        return;
    }
    char* fresh = buffer_.get() + end_;
    // Ctrl-Z ends the text: it and whatever follows are dropped, and no further block is read.
    if (const void* stop = std::memchr(fresh, kCtrlZ, std::size_t(got))) {
        end_ = std::size_t(static_cast<const char*>(stop) - buffer_.get());
        ended_ = true;
        return;
    }
    end_ += std::size_t(got);
}

// Brings the next unread byte into the buffer, past an LF that ends the last line.
void LineReader::settle() {
    for (;;) {
        if (begin_ == end_) {
            if (ended_) return;
            readBlock();
            continue;
        }
        if (skipLf_) {
            skipLf_ = false;
            if (buffer_[begin_] == '\n') {
                ++begin_;
                continue;
            }
        }
        return;
    }
}

bool LineReader::atEnd() {
    settle();
    return begin_ == end_;
}

std::string_view LineReader::readLine() {
    ++lineNumber_;
    settle();
    std::size_t scanned = 0;  // bytes after begin_ known to hold no CR
    for (;;) {
        // Taken anew in each round, since readBlock() may move the bytes or replace the buffer;
        // scanned stays right because it counts from begin_.
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        if (const void* cr = std::memchr(start + scanned, '\r', available - scanned)) {
            const std::size_t length = std::size_t(static_cast<const char*>(cr) - start);
            begin_ += length + 1;
            // The LF may lie in the next block, and reading that now could overwrite the line
            // being returned, so settle() skips it on the next call.
            skipLf_ = true;
            return {start, length};
        }
        if (ended_) {
            begin_ = end_;
            return {start, available};
        }
        scanned = available;
        readBlock();
    }
}
