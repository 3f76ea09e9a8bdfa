/*
 * Passes file operations straight to the system calls and keeps the pointer that decides which
 * FileSystem object serves them. Callers fetch that object with ActiveFileSystem() for their
 * calls, so SetFileSystem() redirects later calls at once. OpenRegularFile goes the same way, and
 * turns a failed open or fstat, or a path of the wrong kind, into an exception.
 */
#include "textfiles/FileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "document/Errors.h"
#include "textfiles/FileErrors.h"

namespace {

FileSystem realFileSystem;
FileSystem* active = &realFileSystem;

}  // namespace

int FileSystem::open(const char* path, int flags, mode_t mode) {
    return ::open(path, flags, mode);
}

int FileSystem::stat(const char* path, struct stat* info) {
    return ::stat(path, info);
}

int FileSystem::lstat(const char* path, struct stat* info) {
    return ::lstat(path, info);
}

ssize_t FileSystem::readlink(const char* path, char* buffer, std::size_t size) {
    return ::readlink(path, buffer, size);
}

int FileSystem::fstat(int fd, struct stat* info) {
    return ::fstat(fd, info);
}

ssize_t FileSystem::read(int fd, void* buffer, std::size_t count) {
    return ::read(fd, buffer, count);
}

ssize_t FileSystem::pread(int fd, void* buffer, std::size_t count, off_t offset) {
    return ::pread(fd, buffer, count, offset);
}

ssize_t FileSystem::write(int fd, const void* buffer, std::size_t count) {
    return ::write(fd, buffer, count);
}

off_t FileSystem::lseek(int fd, off_t offset, int whence) {
    return ::lseek(fd, offset, whence);
}

int FileSystem::ftruncate(int fd, off_t length) {
    return ::ftruncate(fd, length);
}

int FileSystem::fchmod(int fd, mode_t mode) {
    return ::fchmod(fd, mode);
}

int FileSystem::fchown(int fd, uid_t owner, gid_t group) {
    return ::fchown(fd, owner, group);
}

int FileSystem::fsync(int fd) {
    return ::fsync(fd);
}

int FileSystem::startWriteback(int fd, off_t offset, off_t length) {
    return ::sync_file_range(fd, offset, length, SYNC_FILE_RANGE_WRITE);
}

int FileSystem::close(int fd) {
    return ::close(fd);
}

int FileSystem::rename(const char* from, const char* to) {
    return std::rename(from, to);
}

int FileSystem::unlink(const char* path) {
    return ::unlink(path);
}

int FileSystem::mkdir(const char* path, mode_t mode) {
    return ::mkdir(path, mode);
}

// Names come in the order readdir gives them, which is unsorted. When the folder cannot be opened,
// names keeps its old content.
int FileSystem::readFolder(const char* path, std::vector<std::string>* names) {
    DIR* folder = ::opendir(path);
    if (!folder) return -1;
    names->clear();
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") names->push_back(name);
    }
    ::closedir(folder);
    return 0;
}

FileSystem& ActiveFileSystem() {
    return *active;
}

// Only the pointer is kept, so the object must live until another one is set.
void SetFileSystem(FileSystem* fileSystem) {
    active = fileSystem ? fileSystem : &realFileSystem;
}

int OpenRegularFile(const std::string& path, std::size_t* size) {
    FileSystem& fs = ActiveFileSystem();
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer; reads of a
    // regular file are not affected by it.
    const int fd = fs.open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC, 0);
    // errno is read before any other call can change it.
    if (fd < 0) ThrowFileError(errno, path);
    struct stat info;
    // The check is made on the open descriptor, not on the path, so it concerns the very file that
    // will be read even if the path is replaced meanwhile.
    if (fs.fstat(fd, &info) != 0) {
        // close() may overwrite errno, so the reason for the fstat failure is saved first.
        const int error = errno;
        fs.close(fd);
        ThrowFileError(error, path);
    }
    // No exception leaves a descriptor open: each failure after the open closes it before
    // throwing.
    if (!S_ISREG(info.st_mode)) {
        fs.close(fd);
        throw EInOutError(NoRegularFileMessage(info.st_mode),
                          S_ISDIR(info.st_mode) ? EISDIR : EPERM);
    }
    // off_t is signed; a negative size would become a huge std::size_t, so it counts as 0.
    if (size) *size = std::size_t(std::max<off_t>(info.st_size, 0));
    // The caller owns the descriptor and must close it.
    return fd;
}
