#include "LineWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <random>

#include "FileErrors.h"
#include "FileSystem.h"

namespace {

std::string temporaryName(const std::string& target) {
    static std::minstd_rand random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    return name;
}

// Makes the rename itself durable; the file is in place already, so a failure
// here is not reported.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

LineWriter::LineWriter(const std::string& path, std::size_t bufferSize)
    : target_(path), capacity_(std::max<std::size_t>(bufferSize, 16)) {
    FileSystem& fs = ActiveFileSystem();

    // The new file would replace a target the user may not write; test the target
    // itself, without emptying it. Only a regular file is replaced: a folder, FIFO
    // or device in its place stays.
    struct stat info;
    if (::stat(path.c_str(), &info) == 0) {
        if (S_ISDIR(info.st_mode)) ThrowFileError(EISDIR, target_);
        if (!S_ISREG(info.st_mode)) ThrowFileError(EPERM, target_);
        const int probe = fs.open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
        if (probe < 0) ThrowFileError(errno, target_);
        fs.close(probe);
        targetMode_ = info.st_mode & 07777;
        keepMode_ = true;
    } else if (errno != ENOENT) {
        ThrowFileError(errno, target_);
    }

    // Everything that can fail without a trace comes before the new file exists.
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = temporaryName(path);
        fd_ = fs.open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) ThrowFileError(errno, target_);
    }
}

LineWriter::~LineWriter() {
    discard();
}

void LineWriter::discard() noexcept {
    if (done_) return;
    done_ = true;
    FileSystem& fs = ActiveFileSystem();
    if (fd_ >= 0) fs.close(fd_);
    fd_ = -1;
    fs.unlink(temporary_.c_str());
}

void LineWriter::fail(int errorCode) {
    discard();
    ThrowFileError(errorCode, target_);
}

void LineWriter::flushBuffer() {
    FileSystem& fs = ActiveFileSystem();
    const char* p = buffer_.get();
    std::size_t left = used_;
    while (left > 0) {
        const ssize_t written = fs.write(fd_, p, left);
        if (written < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (written == 0) fail(ENOSPC);
        p += written;
        left -= std::size_t(written);
    }
    used_ = 0;
}

void LineWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == capacity_) flushBuffer();
        const std::size_t part = std::min(bytes.size(), capacity_ - used_);
        std::memcpy(buffer_.get() + used_, bytes.data(), part);
        used_ += part;
        bytes.remove_prefix(part);
    }
}

char* LineWriter::reserve(std::size_t count) {
    if (capacity_ - used_ < count) {
        flushBuffer();
        if (capacity_ < count) {
            buffer_ = std::make_unique_for_overwrite<char[]>(count);
            capacity_ = count;
        }
    }
    return buffer_.get() + used_;
}

void LineWriter::commit() {
    FileSystem& fs = ActiveFileSystem();
    flushBuffer();
    if (keepMode_ && ::fchmod(fd_, targetMode_) != 0) fail(errno);
    if (fs.fsync(fd_) != 0) fail(errno);
    const int closed = fs.close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (fs.rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    done_ = true;
    syncFolder(FolderOf(target_));
}
