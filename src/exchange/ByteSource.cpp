/*
 * Wraps one file descriptor from opening to closing, with a sequential read that tracks its
 * position and a positioned read that leaves it alone; reads interrupted by a signal are repeated.
 */
#include "exchange/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

// sizeWhenOpened_ is declared before fd_, so its default 0 is set before OpenRegularFile can fill
// it.
ByteSource::ByteSource(const std::string& path)
    : path_(path), fd_(OpenRegularFile(path, &sizeWhenOpened_)) {}

ByteSource::~ByteSource() {
    if (fd_ >= 0) ActiveFileSystem().close(fd_);
}

std::size_t ByteSource::read(char* buffer, std::size_t count) {
    ssize_t got;
    do got = ActiveFileSystem().read(fd_, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0) ThrowFileError(errno, path_);
    position_ += uint64_t(got);
    return std::size_t(got);
}

void ByteSource::rewind() {
    seek(0);
}

std::size_t ByteSource::readAt(char* buffer, std::size_t count, uint64_t offset) {
    ssize_t got;
    do got = ActiveFileSystem().pread(fd_, buffer, count, off_t(offset));
    while (got < 0 && errno == EINTR);
    if (got < 0) ThrowFileError(errno, path_);
    return std::size_t(got);
}

void ByteSource::seek(uint64_t offset) {
    if (ActiveFileSystem().lseek(fd_, off_t(offset), SEEK_SET) != off_t(offset))
        ThrowFileError(errno, path_);
    // Changed only after lseek has succeeded, so position_ keeps matching the descriptor.
    position_ = offset;
}
