#include "textfiles/LineReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <utility>

#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

namespace {

constexpr char kCtrlZ = 26;

}  // namespace

LineReader::LineReader(const std::string& path, std::size_t blockSize)
    : path_(path), buffer_(std::max<std::size_t>(blockSize, 1)) {
    fd_ = OpenRegularFile(path, &fileSize_);
}

// Reading ahead takes no more room than the whole file, as far as its size is known.
std::size_t LineReader::aheadBytes(std::size_t bytes) const {
    return std::min(bytes, fileSize_ + 1);
}

LineReader::~LineReader() {
    if (fd_ >= 0) ActiveFileSystem().close(fd_);
}

void LineReader::readBlock() {
    buffer_.makeRoom(begin_, end_);
    if (const int error = readMore()) ThrowFileError(error, path_);
}

// One read into the room after end_; 0 or the error.
int LineReader::readMore() {
    if (pendingError_ != 0) return std::exchange(pendingError_, 0);
    ssize_t got;
    do {
        got = ActiveFileSystem().read(fd_, buffer_.data() + end_, buffer_.capacity() - end_);
    } while (got < 0 && errno == EINTR);
    if (got < 0) return errno;
    if (got == 0) {
        ended_ = true;
        return 0;
    }
    char* fresh = buffer_.data() + end_;
    if (const void* stop = std::memchr(fresh, kCtrlZ, std::size_t(got))) {
        end_ = std::size_t(static_cast<const char*>(stop) - buffer_.data());
        ended_ = true;
        return 0;
    }
    end_ += std::size_t(got);
    return 0;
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
            if (buffer_.data()[begin_] == '\n') {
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
        const char* start = buffer_.data() + begin_;
        const std::size_t available = end_ - begin_;
        if (const void* cr = std::memchr(start + scanned, '\r', available - scanned)) {
            const std::size_t length = std::size_t(static_cast<const char*>(cr) - start);
            begin_ += length + 1;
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

void LineReader::readAhead(std::size_t bytes) {
    bytes = aheadBytes(bytes);
    if (ended_ || end_ - begin_ >= bytes) return;
    // The unread bytes go to the buffer's start, in one stretch with the new ones.
    buffer_.moveToFront(begin_, end_);
    buffer_.reserve(bytes);
    while (!ended_ && end_ < bytes) {
        if (const int error = readMore()) {
            // Reported by the read that needs the bytes the failed one did.
            pendingError_ = error;
            return;
        }
    }
}

// The unread bytes move to the spare buffer, which becomes the buffer; the lines
// just given stay where they are.
void LineReader::handOver(std::size_t bytes) {
    const std::size_t rest = end_ - begin_;
    const std::size_t wanted = std::max({rest, aheadBytes(bytes), std::size_t(1)});
    // A spare grown for a very long line is given back.
    if (!spare_ || spare_.capacity() < wanted || spare_.capacity() > 4 * wanted)
        spare_.renew(wanted);
    if (rest > 0) std::memcpy(spare_.data(), buffer_.data() + begin_, rest);
    swap(buffer_, spare_);
    begin_ = 0;
    end_ = rest;
}

void LineReader::readLines(int maxLines, std::size_t bytes, std::vector<std::string_view>& lines) {
    lines.clear();
    if (maxLines <= 0) return;
    settle();
    readAhead(bytes);
    const char* const data = buffer_.data();
    std::size_t at = begin_;
    while (int(lines.size()) < maxLines && at < end_) {
        const void* cr = std::memchr(data + at, '\r', end_ - at);
        if (!cr) {
            if (!ended_) break;
            lines.emplace_back(data + at, end_ - at);
            at = end_;
            break;
        }
        const std::size_t length = std::size_t(static_cast<const char*>(cr) - (data + at));
        lines.emplace_back(data + at, length);
        at += length + 1;
        // An LF not read yet is skipped by settle() before the next line.
        skipLf_ = at == end_;
        if (at < end_ && data[at] == '\n') ++at;
    }
    if (lines.empty()) {
        // A line longer than the bytes read ahead, or the data has ended.
        lines.push_back(readLine());
    } else {
        begin_ = at;
        lineNumber_ += int(lines.size());
    }
    handOver(bytes);
}
