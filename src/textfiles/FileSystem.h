#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <string>
#include <vector>

// The few system calls the text files make, behind one object so that tests can
// put a file system in place that fails at a chosen point. Every call behaves as
// its POSIX namesake: -1 and errno on failure.
class FileSystem {
public:
    virtual ~FileSystem() = default;
    virtual int open(const char* path, int flags, mode_t mode);
    virtual int stat(const char* path, struct stat* info);
    virtual int lstat(const char* path, struct stat* info);
    virtual ssize_t readlink(const char* path, char* buffer, std::size_t size);
    virtual int fstat(int fd, struct stat* info);
    virtual ssize_t read(int fd, void* buffer, std::size_t count);
    // Reads at offset without moving the file position; safe from several threads.
    virtual ssize_t pread(int fd, void* buffer, std::size_t count, off_t offset);
    virtual ssize_t write(int fd, const void* buffer, std::size_t count);
    virtual off_t lseek(int fd, off_t offset, int whence);
    virtual int ftruncate(int fd, off_t length);
    virtual int fchmod(int fd, mode_t mode);
    virtual int fchown(int fd, uid_t owner, gid_t group);
    virtual int fsync(int fd);
    // Starts writing the range to disk without waiting (sync_file_range with
    // SYNC_FILE_RANGE_WRITE): only a hint, fsync() still decides.
    virtual int startWriteback(int fd, off_t offset, off_t length);
    virtual int close(int fd);
    virtual int rename(const char* from, const char* to);
    virtual int unlink(const char* path);
    virtual int mkdir(const char* path, mode_t mode);
    // The names in a folder, without "." and "..": 0, or -1 and errno as opendir.
    virtual int readFolder(const char* path, std::vector<std::string>* names);
};

// The file system the text files use: the real one unless a test has put another
// in place. Passing nullptr puts the real one back.
FileSystem& ActiveFileSystem();
void SetFileSystem(FileSystem* fileSystem);

// Opens path (in the file system's encoding) for reading through the active file
// system and gives its descriptor and size. Only a regular file is read: a FIFO,
// socket or device may never end or never deliver, a folder holds no lines.
// Throws EInOutError (NoRegularFileMessage for what is no regular file).
int OpenRegularFile(const std::string& path, std::size_t* size = nullptr);
