#include "exchange/ByteSource.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

ByteSource::ByteSource(const std::string& path) : path_(path) {
    FileSystem& fs = ActiveFileSystem();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    fd_ = fs.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd_ < 0) ThrowFileError(errno, path_);
    struct stat info;
    int refusal = 0;
    if (fs.fstat(fd_, &info) != 0)
        refusal = errno;
    else if (S_ISDIR(info.st_mode))
        refusal = EISDIR;
    else if (!S_ISREG(info.st_mode))
        refusal = EPERM;
    if (refusal != 0) {
        fs.close(fd_);
        fd_ = -1;
        ThrowFileError(refusal, path_);
    }
}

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
