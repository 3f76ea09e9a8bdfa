#pragma once

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "FileSystem.h"

// A file system that holds its files in memory, so that the fuzzers run the real
// readers and writers without touching the disk. It is in place for its lifetime.
class MemoryFileSystem : public FileSystem {
public:
    MemoryFileSystem() { SetFileSystem(this); }
    ~MemoryFileSystem() override { SetFileSystem(nullptr); }
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    std::map<std::string, std::string> files;

    // Descriptors that were opened and not closed.
    std::size_t openCount() const { return open_.size(); }

    int open(const char* path, int flags, mode_t) override {
        auto file = files.find(path);
        if (flags & O_CREAT) {
            if (file != files.end() && (flags & O_EXCL)) return fail(EEXIST);
            file = files.try_emplace(path).first;
        } else if (file == files.end()) {
            return fail(ENOENT);
        }
        if (flags & O_TRUNC) file->second.clear();
        const int fd = nextFd_++;
        open_[fd] = {file->first, 0};
        return fd;
    }
    int fstat(int fd, struct stat* info) override {
        const auto o = open_.find(fd);
        if (o == open_.end()) return fail(EBADF);
        *info = {};
        info->st_mode = S_IFREG | 0644;
        info->st_size = off_t(files[o->second.path].size());
        return 0;
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override {
        const auto o = open_.find(fd);
        if (o == open_.end()) return fail(EBADF);
        const std::string& bytes = files[o->second.path];
        const std::size_t got =
            std::min(count, bytes.size() - std::min(bytes.size(), o->second.offset));
        std::memcpy(buffer, bytes.data() + o->second.offset, got);
        o->second.offset += got;
        return ssize_t(got);
    }
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        const auto o = open_.find(fd);
        if (o == open_.end()) return fail(EBADF);
        files[o->second.path].append(static_cast<const char*>(buffer), count);
        return ssize_t(count);
    }
    int fsync(int fd) override { return open_.count(fd) ? 0 : fail(EBADF); }
    int close(int fd) override { return open_.erase(fd) ? 0 : fail(EBADF); }
    int rename(const char* from, const char* to) override {
        const auto file = files.find(from);
        if (file == files.end()) return fail(ENOENT);
        std::string bytes = std::move(file->second);
        files.erase(file);
        files[to] = std::move(bytes);
        return 0;
    }
    int unlink(const char* path) override { return files.erase(path) ? 0 : fail(ENOENT); }

private:
    struct Open {
        std::string path;
        std::size_t offset;
    };
    static int fail(int errorCode) {
        errno = errorCode;
        return -1;
    }
    std::map<int, Open> open_;
    int nextFd_ = 1000;
};
