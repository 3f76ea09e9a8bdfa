#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>

#include "textfiles/FileSystem.h"

// A file system that fails one kind of call with a chosen error: reads and writes
// once a number of bytes has gone through, every other kind of call at once. A failing
// close still closes, so that nothing leaks.
class FaultyFileSystem : public FileSystem {
public:
    enum class Call {
        Open,
        Fstat,
        Read,
        Write,
        Fsync,
        Close,
        Rename,
        Stat,
        Lstat,
        Readlink,
        Lseek,
        Ftruncate,
        Fchmod,
        Fchown
    };

    FaultyFileSystem(Call call, int errorCode, std::size_t bytesBeforeFailure = 0)
        : call_(call),
          errorCode_(errorCode),
          budget_(bytesBeforeFailure),
          initialBudget_(bytesBeforeFailure) {}

    // From now on only calls on the file that info describes fail, whether they
    // name it by descriptor or by path, and only the first `failures` of them: what
    // the program does after a failure, such as putting old content back, gets
    // through. Reads and writes of other files do not count against the bytes.
    void limitTo(const struct stat& file, int failures) {
        limited_ = true;
        device_ = file.st_dev;
        inode_ = file.st_ino;
        failuresLeft_ = failures;
    }

    int open(const char* path, int flags, mode_t mode) override {
        if (failsOn(Call::Open, path)) return fail();
        return FileSystem::open(path, flags, mode);
    }
    int stat(const char* path, struct stat* info) override {
        if (failsOn(Call::Stat, path)) return fail();
        return FileSystem::stat(path, info);
    }
    int lstat(const char* path, struct stat* info) override {
        if (failsOn(Call::Lstat, path)) return fail();
        return FileSystem::lstat(path, info);
    }
    ssize_t readlink(const char* path, char* buffer, std::size_t size) override {
        if (failsOn(Call::Readlink, path)) return fail();
        return FileSystem::readlink(path, buffer, size);
    }
    int fstat(int fd, struct stat* info) override {
        if (failsOn(Call::Fstat, fd)) return fail();
        return FileSystem::fstat(fd, info);
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override {
        if (!failsOn(Call::Read, fd)) return FileSystem::read(fd, buffer, count);
        if (budget_ == 0) return fail();
        const ssize_t got = FileSystem::read(fd, buffer, std::min(count, budget_));
        if (got > 0) budget_ -= std::size_t(got);
        return got;
    }
    // Reads at an offset fail from the byte the budget ends at on, whatever was
    // read before; several threads may read at once.
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
        std::lock_guard<std::mutex> lock(preadMutex_);
        if (!failsOn(Call::Read, fd)) return FileSystem::pread(fd, buffer, count, offset);
        if (std::size_t(offset) >= initialBudget_) return fail();
        return FileSystem::pread(fd, buffer, std::min(count, initialBudget_ - std::size_t(offset)),
                                 offset);
    }
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        if (!failsOn(Call::Write, fd)) return FileSystem::write(fd, buffer, count);
        if (budget_ == 0) return fail();
        const ssize_t written = FileSystem::write(fd, buffer, std::min(count, budget_));
        if (written > 0) budget_ -= std::size_t(written);
        return written;
    }
    off_t lseek(int fd, off_t offset, int whence) override {
        if (failsOn(Call::Lseek, fd)) return fail();
        return FileSystem::lseek(fd, offset, whence);
    }
    int ftruncate(int fd, off_t length) override {
        if (failsOn(Call::Ftruncate, fd)) return fail();
        return FileSystem::ftruncate(fd, length);
    }
    int fchmod(int fd, mode_t mode) override {
        if (failsOn(Call::Fchmod, fd)) return fail();
        return FileSystem::fchmod(fd, mode);
    }
    int fchown(int fd, uid_t owner, gid_t group) override {
        if (failsOn(Call::Fchown, fd)) return fail();
        return FileSystem::fchown(fd, owner, group);
    }
    int fsync(int fd) override {
        if (failsOn(Call::Fsync, fd)) return fail();
        return FileSystem::fsync(fd);
    }
    int close(int fd) override {
        if (!failsOn(Call::Close, fd)) return FileSystem::close(fd);
        FileSystem::close(fd);
        return fail();
    }
    int rename(const char* from, const char* to) override {
        if (failsOn(Call::Rename, from) || failsOn(Call::Rename, to)) return fail();
        return FileSystem::rename(from, to);
    }

private:
    // Whether a call of this kind on this file is one to fail; reads and writes
    // fail only once their bytes have gone through.
    bool failsOn(Call call, const char* path) {
        struct stat info;
        return call == call_ && failuresLeft_ != 0 &&
               (!limited_ || (FileSystem::stat(path, &info) == 0 && isChosen(info)));
    }
    bool failsOn(Call call, int fd) {
        struct stat info;
        return call == call_ && failuresLeft_ != 0 &&
               (!limited_ || (FileSystem::fstat(fd, &info) == 0 && isChosen(info)));
    }
    bool isChosen(const struct stat& info) const {
        return info.st_dev == device_ && info.st_ino == inode_;
    }
    int fail() {
        if (failuresLeft_ > 0) --failuresLeft_;
        errno = errorCode_;
        return -1;
    }

    Call call_;
    int errorCode_;
    std::size_t budget_;
    const std::size_t initialBudget_;
    std::mutex preadMutex_;
    bool limited_ = false;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    int failuresLeft_ = -1;  // -1: every call of the kind fails
};

// Puts a file system in place for one scope.
class FileSystemInPlace {
public:
    explicit FileSystemInPlace(FileSystem& fileSystem) { SetFileSystem(&fileSystem); }
    ~FileSystemInPlace() { SetFileSystem(nullptr); }
    FileSystemInPlace(const FileSystemInPlace&) = delete;
    FileSystemInPlace& operator=(const FileSystemInPlace&) = delete;
};
