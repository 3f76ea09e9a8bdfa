#include "exchange/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

ByteSource::ByteSource(const std::string& path) : path_(path), fd_(OpenRegularFile(path)) {}

ByteSource::~ByteSource() {
    if (fd_ >= 0) ActiveFileSystem().close(fd_);
}

std::size_t ByteSource::read(char* buffer, std::size_t count) {
    ssize_t got;
    do got = ActiveFileSystem().read(fd_, buffer, count);
    while (got < 0 && errno == EINTR);
    if (got < 0) ThrowFileError(errno, path_);
    return std::size_t(got);
}

void ByteSource::rewind() {
    if (ActiveFileSystem().lseek(fd_, 0, SEEK_SET) != 0) ThrowFileError(errno, path_);
}
