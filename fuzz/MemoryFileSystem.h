/*
 * Emulates POSIX file calls on a map from path to bytes, with failures reported as -1 and errno.
 * Opening a path records it with a position under a new descriptor number; later calls on that
 * descriptor look the path up again, so the bytes live only in the map and descriptors of one path
 * see each other's writes. Folders have no entries of their own: they are derived from the paths
 * of the files.
 */
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>

#include "textfiles/FileSystem.h"

// A file system that holds its files in memory, so that the fuzzers run the real
// readers and writers without touching the disk. It is in place for its lifetime.
// It knows plain files only: no links, and a folder is there as long as a file is
// in it.
class MemoryFileSystem : public FileSystem {
public:
    MemoryFileSystem() { SetFileSystem(this); }
    ~MemoryFileSystem() override { SetFileSystem(nullptr); }
    // Not copyable, since the constructor registers this object's own address.
    MemoryFileSystem(const MemoryFileSystem&) = delete;
    MemoryFileSystem& operator=(const MemoryFileSystem&) = delete;

    // Keyed by the path exactly as passed in; no normalising, so "a" and "./a" are different
    // files. The sorted order is what the folder test relies on.
    std::map<std::string, std::string> files;

    // Descriptors that were opened and not closed.
    std::size_t openCount() const { return open_.size(); }

    int open(const char* path, int flags, mode_t) override {
        if (flags & O_DIRECTORY) {
            if (!isFolder(path)) return fail(files.count(path) ? ENOTDIR : ENOENT);
            return openAs(path, true);
        }
        if (isFolder(path)) return fail(EISDIR);
        auto file = files.find(path);
        if (flags & O_CREAT) {
            // O_EXCL matters only together with O_CREAT. Without it, try_emplace leaves an
            // existing file's bytes as they are, and only O_TRUNC below empties them.
            if (file != files.end() && (flags & O_EXCL)) return fail(EEXIST);
            file = files.try_emplace(path).first;
        } else if (file == files.end()) {
            return fail(ENOENT);
        }
        if (flags & O_TRUNC) file->second.clear();
        return openAs(file->first, false);
    }
    int stat(const char* path, struct stat* info) override {
        *info = {};
        info->st_nlink = 1;
        if (isFolder(path)) {
            info->st_mode = S_IFDIR | 0755;
            return 0;
        }
        const auto file = files.find(path);
        if (file == files.end()) return fail(ENOENT);
        info->st_mode = S_IFREG | 0644;
        info->st_size = off_t(file->second.size());
        return 0;
    }
    int lstat(const char* path, struct stat* info) override { return stat(path, info); }
    ssize_t readlink(const char* path, char*, std::size_t) override {
        struct stat info;
        // No path is a link, so an existing one gives EINVAL; for a missing one the errno set by
        // stat stays.
        return stat(path, &info) == 0 ? fail(EINVAL) : -1;
    }
    int fstat(int fd, struct stat* info) override {
        const auto o = open_.find(fd);
        if (o == open_.end()) return fail(EBADF);
        return stat(o->second.path.c_str(), info);
    }
    ssize_t read(int fd, void* buffer, std::size_t count) override {
        std::string* bytes = fileOf(fd);
        if (!bytes) return -1;
        Open& o = open_[fd];
        // The inner min keeps the unsigned subtraction from wrapping when the position lies past
        // the end. With 10 bytes, position 8 and count 5, got is 2; at the end it is 0, which
        // means end of file.
        const std::size_t got = std::min(count, bytes->size() - std::min(bytes->size(), o.offset));
        std::memcpy(buffer, bytes->data() + o.offset, got);
        o.offset += got;
        return ssize_t(got);
    }
    // Only looks up, so that several threads may read at once.
    ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset) override {
        // Uses find rather than operator[], which could insert into the maps, and leaves the
        // descriptor's position alone.
        const auto o = open_.find(fd);
        if (o == open_.end() || o->second.folder) return fail(o == open_.end() ? EBADF : EISDIR);
        if (offset < 0) return fail(EINVAL);
        const auto file = files.find(o->second.path);
        if (file == files.end()) return fail(EBADF);
        const std::string& bytes = file->second;
        const std::size_t at = std::min(bytes.size(), std::size_t(offset));
        const std::size_t got = std::min(count, bytes.size() - at);
        std::memcpy(buffer, bytes.data() + at, got);
        return ssize_t(got);
    }
    ssize_t write(int fd, const void* buffer, std::size_t count) override {
        std::string* bytes = fileOf(fd);
        if (!bytes) return -1;
        Open& o = open_[fd];
        // Grows the file only when the write passes its end; a gap left by seeking is filled with
        // zero bytes. With 4 bytes, position 10 and count 3, the size becomes 13 and bytes 4 to 9
        // are zero.
        if (bytes->size() < o.offset + count) bytes->resize(o.offset + count);
        std::memcpy(bytes->data() + o.offset, buffer, count);
        o.offset += count;
        return ssize_t(count);
    }
    off_t lseek(int fd, off_t offset, int whence) override {
        std::string* bytes = fileOf(fd);
        if (!bytes) return -1;
        Open& o = open_[fd];
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return fail(EINVAL);
        const off_t base = whence == SEEK_SET   ? 0
                           : whence == SEEK_CUR ? off_t(o.offset)
                                                : off_t(bytes->size());
        // A position past the end is allowed and does not change the size; only one before the
        // start fails. With 10 bytes, SEEK_END and -3 give 7.
        if (base + offset < 0) return fail(EINVAL);
        o.offset = std::size_t(base + offset);
        return off_t(o.offset);
    }
    int ftruncate(int fd, off_t length) override {
        std::string* bytes = fileOf(fd);
        if (!bytes) return -1;
        if (length < 0) return fail(EINVAL);
        // Cuts the file or extends it with zero bytes; the position stays where it was.
        bytes->resize(std::size_t(length));
        return 0;
    }
    int fchmod(int fd, mode_t) override { return open_.count(fd) ? 0 : fail(EBADF); }
    int fchown(int fd, uid_t, gid_t) override { return open_.count(fd) ? 0 : fail(EBADF); }
    int fsync(int fd) override { return open_.count(fd) ? 0 : fail(EBADF); }
    int startWriteback(int fd, off_t, off_t) override { return open_.count(fd) ? 0 : fail(EBADF); }
    int close(int fd) override { return open_.erase(fd) ? 0 : fail(EBADF); }
    int rename(const char* from, const char* to) override {
        const auto file = files.find(from);
        if (file == files.end()) return fail(ENOENT);
        // The bytes are taken out before the entry is erased, and the target is written last, so
        // an existing target is replaced and renaming a file to itself keeps its contents.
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
        bool folder;
    };
    static int fail(int errorCode) {
        errno = errorCode;
        return -1;
    }
    // "." and every folder a file is in, however deep.
    bool isFolder(const std::string& path) const {
        if (path == "." || path == "/") return true;
        const std::string prefix = path + '/';
        // The first key not below the prefix starts with it if any key does. For "a" the prefix
        // "a/" finds "a/b/c.txt"; the slash keeps a file "ab" from making "a" a folder.
        const auto after = files.lower_bound(prefix);
        return after != files.end() && after->first.compare(0, prefix.size(), prefix) == 0;
    }
    int openAs(const std::string& path, bool folder) {
        // Numbers only count up, so a closed descriptor is not handed out again and its later use
        // gives EBADF.
        const int fd = nextFd_++;
        open_[fd] = {path, 0, folder};
        return fd;
    }
    // The bytes of an open plain file; nullptr with errno set otherwise.
    std::string* fileOf(int fd) {
        const auto o = open_.find(fd);
        if (o == open_.end() || o->second.folder) {
            fail(o == open_.end() ? EBADF : EISDIR);
            return nullptr;
        }
        return &files[o->second.path];
    }
    std::map<int, Open> open_;
    int nextFd_ = 1000;
};
