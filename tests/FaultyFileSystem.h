#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "FileSystem.h"

// A file system that fails one kind of call with a chosen error: reads and writes
// once a number of bytes has gone through, every other kind of call at once. A failing
// close still closes, so that nothing leaks.
class FaultyFileSystem : public FileSystem {
public:
    enum class Call { Open, Fstat, Read, Write, Fsync, Close, Rename };

    FaultyFileSystem(Call call, int errorCode, std::size_t bytesBeforeFailure = 0)
        : call_(call), errorCode_(errorCode), budget_(bytesBeforeFailure) {}

    int open(const char* path, int flags, mode_t mode) override {
        if (call_ == Call::Open) return fail();
        return FileSystem::open(path, flags, mode);
    }
    int fstat(int fd, struct stat* info) override {
        if (call_ == Call::Fstat) return fail();
        return FileSystem::fstat(fd, info);
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override {
        if (call_ != Call::Read) return FileSystem::read(fd, buffer, count);
        if (budget_ == 0) return fail();
        const ssize_t got = FileSystem::read(fd, buffer, std::min(count, budget_));
        if (got > 0) budget_ -= std::size_t(got);
        return got;
    }
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        if (call_ != Call::Write) return FileSystem::write(fd, buffer, count);
        if (budget_ == 0) return fail();
        const ssize_t written = FileSystem::write(fd, buffer, std::min(count, budget_));
        if (written > 0) budget_ -= std::size_t(written);
        return written;
    }
    int fsync(int fd) override {
        if (call_ == Call::Fsync) return fail();
        return FileSystem::fsync(fd);
    }
    int close(int fd) override {
        if (call_ != Call::Close) return FileSystem::close(fd);
        FileSystem::close(fd);
        return fail();
    }
    int rename(const char* from, const char* to) override {
        if (call_ == Call::Rename) return fail();
        return FileSystem::rename(from, to);
    }

private:
    int fail() const {
        errno = errorCode_;
        return -1;
    }

    Call call_;
    int errorCode_;
    std::size_t budget_;
};

// Puts a file system in place for one scope.
class FileSystemInPlace {
public:
    explicit FileSystemInPlace(FileSystem& fileSystem) { SetFileSystem(&fileSystem); }
    ~FileSystemInPlace() { SetFileSystem(nullptr); }
    FileSystemInPlace(const FileSystemInPlace&) = delete;
    FileSystemInPlace& operator=(const FileSystemInPlace&) = delete;
};
