#include "textfiles/SafeFileWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <random>

#include "textfiles/FileErrors.h"
#include "textfiles/FileSystem.h"

namespace {

// As many links as the system follows in one path before it gives up with ELOOP.
constexpr int kMaxLinks = 40;

std::string temporaryName(const std::string& target) {
    static std::minstd_rand random{std::random_device{}()};
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = target + ".";
    for (int i = 0; i < 6; ++i) name.push_back(kLetters[random() % (sizeof kLetters - 1)]);
    return name;
}

// Follows the symbolic links of path to the file the system would open for it. A
// relative link text is relative to the folder of its link; the text is joined,
// not tidied, since "folder/.." leaves a linked folder where the system does.
// Returns whether that file exists; info then describes it.
bool followLinks(FileSystem& fs, std::string& path, struct stat& info) {
    for (int links = 0;; ++links) {
        if (fs.lstat(path.c_str(), &info) != 0) {
            // A link that points nowhere names the file to make.
            if (errno == ENOENT) return false;
            ThrowFileError(errno, path);
        }
        if (!S_ISLNK(info.st_mode)) return true;
        if (links == kMaxLinks) ThrowFileError(ELOOP, path);
        char text[PATH_MAX];
        const ssize_t length = fs.readlink(path.c_str(), text, sizeof text);
        if (length < 0) ThrowFileError(errno, path);
        if (std::size_t(length) == sizeof text) ThrowFileError(ENAMETOOLONG, path);
        const std::string_view link(text, std::size_t(length));
        if (!link.empty() && link.front() == '/') {
            path = link;
        } else {
            std::string joined = FolderOf(path);
            if (joined != "/") joined += '/';
            joined += link;
            path = std::move(joined);
        }
    }
}

// 0 once all count bytes are written, else the error.
int writeAll(FileSystem& fs, int fd, const char* bytes, std::size_t count) {
    while (count > 0) {
        const ssize_t written = fs.write(fd, bytes, count);
        if (written < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (written == 0) return ENOSPC;
        bytes += written;
        count -= std::size_t(written);
    }
    return 0;
}

// Copies the bytes of `from`, from its offset to its end, to `to` and adds their
// count to *copied; 0 or the error.
int copyRest(FileSystem& fs, int from, int to, char* buffer, std::size_t size, off_t* copied) {
    for (;;) {
        const ssize_t got = fs.read(from, buffer, size);
        if (got < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (got == 0) return 0;
        if (const int error = writeAll(fs, to, buffer, std::size_t(got))) return error;
        *copied += got;
    }
}

// Makes new names in folder durable. A failure is not reported: the names are
// there already, only their way to the disk is left to the system.
void syncFolder(FileSystem& fs, const std::string& folder) {
    const int fd = fs.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    fs.fsync(fd);
    fs.close(fd);
}

bool folderTakesNoFile(int errorCode) {
    return errorCode == EACCES || errorCode == EPERM || errorCode == EROFS;
}

}  // namespace

SafeFileWriter::SafeFileWriter(const std::string& path, std::size_t bufferSize)
    : target_(path), capacity_(std::max<std::size_t>(bufferSize, 16)) {
    FileSystem& fs = ActiveFileSystem();

    // Only a regular file is replaced: a folder, FIFO or device in its place stays.
    struct stat old;
    const bool exists = followLinks(fs, target_, old);
    if (exists && S_ISDIR(old.st_mode)) ThrowFileError(EISDIR, target_);
    if (exists && !S_ISREG(old.st_mode)) ThrowFileError(EPERM, target_);

    // Everything that can fail without a trace comes before the new file exists.
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    // A new file renamed over one name of several would leave the others with the
    // old content.
    if (exists && old.st_nlink > 1) {
        startInPlace(true);
        return;
    }
    for (int attempt = 0; fd_ < 0; ++attempt) {
        const std::string name = temporaryName(target_);
        fd_ = fs.open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temporary_ = name;
        } else if (errno != EEXIST || attempt == 100) {
            // The target may still be written, only not replaced; the same folder
            // takes no copy either.
            if (exists && folderTakesNoFile(errno)) {
                startInPlace(false);
                return;
            }
            ThrowFileError(errno, target_);
        }
    }
    if (!exists) return;
    // The new file would replace a target the user may not write; test the target
    // itself, without emptying it.
    const int probe = fs.open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
    if (probe < 0) fail(errno);
    fs.close(probe);
    keepOwnerAndMode(old);
}

SafeFileWriter::~SafeFileWriter() {
    discard();
}

// At once rather than at commit(), so that the new content is never open to more
// users than the old was.
void SafeFileWriter::keepOwnerAndMode(const struct stat& old) {
    FileSystem& fs = ActiveFileSystem();
    mode_t mode = old.st_mode & 07777;
    // Before the mode: a change of owner may clear the set-ID bits.
    if (fs.fchown(fd_, old.st_uid, old.st_gid) != 0) {
        // Only a privileged writer may give a file away. The file stays the
        // writer's then, and set-ID bits would now stand for the writer.
        if (errno != EPERM) fail(errno);
        mode &= ~mode_t(S_ISUID | S_ISGID);
    }
    if (fs.fchmod(fd_, mode) != 0) fail(errno);
}

void SafeFileWriter::startInPlace(bool copyBeside) {
    FileSystem& fs = ActiveFileSystem();
    inPlace_ = true;
    // Read as well as written: the old content has to be kept first. Opening it
    // so is also the test that the user may write it.
    fd_ = fs.open(target_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC, 0);
    if (fd_ < 0) ThrowFileError(errno, target_);
    try {
        if (!copyBeside || !copyOldContentBeside()) keepOldContentInMemory();
    } catch (const std::bad_alloc&) {
        discard();
        throw;
    }
    if (fs.lseek(fd_, 0, SEEK_SET) != 0) fail(errno);
}

// A copy on disk survives a crash in the middle of the write; and unlike one in
// memory it costs no memory, however large the file. False when there is none,
// with nothing left of it.
bool SafeFileWriter::copyOldContentBeside() {
    FileSystem& fs = ActiveFileSystem();
    for (int attempt = 0; copyFd_ < 0; ++attempt) {
        const std::string name = temporaryName(target_);
        // Only the writer may read it, whoever may read the target.
        copyFd_ = fs.open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (copyFd_ >= 0)
            copy_ = name;
        else if (errno != EEXIST || attempt == 100)
            return false;
    }
    oldSize_ = 0;
    int error = copyRest(fs, fd_, copyFd_, buffer_.get(), capacity_, &oldSize_);
    if (error == 0 && fs.fsync(copyFd_) != 0) error = errno;
    if (error != 0) {
        dropCopy(true);
        return false;
    }
    // The copy must be found after a crash too.
    syncFolder(fs, FolderOf(target_));
    return true;
}

void SafeFileWriter::keepOldContentInMemory() {
    FileSystem& fs = ActiveFileSystem();
    if (fs.lseek(fd_, 0, SEEK_SET) != 0) fail(errno);
    for (;;) {
        const ssize_t got = fs.read(fd_, buffer_.get(), capacity_);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(errno);
        }
        if (got == 0) break;
        oldContent_.append(buffer_.get(), std::size_t(got));
    }
    oldSize_ = off_t(oldContent_.size());
}

// Puts the old content back into the target, through a new descriptor if the
// first one is closed already. Returns whether it is back on disk.
bool SafeFileWriter::restoreOldContent() noexcept {
    FileSystem& fs = ActiveFileSystem();
    const int fd = fd_ >= 0 ? fd_ : fs.open(target_.c_str(), O_WRONLY | O_CLOEXEC, 0);
    if (fd < 0) return false;
    bool restored = fs.lseek(fd, 0, SEEK_SET) == 0;
    off_t copied = 0;
    if (restored && copyFd_ >= 0)
        restored = fs.lseek(copyFd_, 0, SEEK_SET) == 0 &&
                   copyRest(fs, copyFd_, fd, buffer_.get(), capacity_, &copied) == 0;
    else if (restored)
        restored = writeAll(fs, fd, oldContent_.data(), oldContent_.size()) == 0;
    restored = restored && fs.ftruncate(fd, oldSize_) == 0 && fs.fsync(fd) == 0;
    if (fd != fd_) fs.close(fd);
    return restored;
}

void SafeFileWriter::dropCopy(bool removeIt) noexcept {
    FileSystem& fs = ActiveFileSystem();
    if (copyFd_ >= 0) fs.close(copyFd_);
    copyFd_ = -1;
    if (removeIt && !copy_.empty()) fs.unlink(copy_.c_str());
    copy_.clear();
}

void SafeFileWriter::discard() noexcept {
    if (done_) return;
    done_ = true;
    FileSystem& fs = ActiveFileSystem();
    if (inPlace_) {
        // Without the old content back in the target, the copy beside is all that
        // is left of it.
        const bool restored = !touched_ || restoreOldContent();
        if (fd_ >= 0) fs.close(fd_);
        fd_ = -1;
        dropCopy(restored);
        return;
    }
    if (fd_ >= 0) fs.close(fd_);
    fd_ = -1;
    if (!temporary_.empty()) fs.unlink(temporary_.c_str());
}

void SafeFileWriter::fail(int errorCode) {
    discard();
    ThrowFileError(errorCode, target_);
}

void SafeFileWriter::flushBuffer() {
    if (used_ == 0) return;
    if (inPlace_) touched_ = true;
    if (const int error = writeAll(ActiveFileSystem(), fd_, buffer_.get(), used_)) fail(error);
    wrote(used_);
    used_ = 0;
}

// Bytes written: every few megabytes they are sent on to the disk at once, so
// that the fsync() of commit() waits for little more than the last of them.
void SafeFileWriter::wrote(std::size_t count) {
    constexpr off_t kWritebackBytes = off_t(8) << 20;
    written_ += off_t(count);
    if (written_ - writebackFrom_ < kWritebackBytes) return;
    ActiveFileSystem().startWriteback(fd_, writebackFrom_, written_ - writebackFrom_);
    writebackFrom_ = written_;
}

void SafeFileWriter::write(std::string_view bytes) {
    while (!bytes.empty()) {
        if (used_ == capacity_) flushBuffer();
        const std::size_t part = std::min(bytes.size(), capacity_ - used_);
        std::memcpy(buffer_.get() + used_, bytes.data(), part);
        used_ += part;
        bytes.remove_prefix(part);
    }
}

void SafeFileWriter::writeThrough(std::string_view bytes) {
    if (bytes.size() <= capacity_ - used_) {
        write(bytes);
        return;
    }
    flushBuffer();
    if (inPlace_) touched_ = true;
    if (const int error = writeAll(ActiveFileSystem(), fd_, bytes.data(), bytes.size()))
        fail(error);
    wrote(bytes.size());
}

char* SafeFileWriter::reserve(std::size_t count) {
    if (capacity_ - used_ < count) {
        flushBuffer();
        if (capacity_ < count) {
            buffer_ = std::make_unique_for_overwrite<char[]>(count);
            capacity_ = count;
        }
    }
    return buffer_.get() + used_;
}

void SafeFileWriter::commit() {
    FileSystem& fs = ActiveFileSystem();
    flushBuffer();
    if (inPlace_) {
        touched_ = true;
        // A shorter new content leaves the old one's end behind until here.
        if (fs.ftruncate(fd_, written_) != 0) fail(errno);
    }
    if (fs.fsync(fd_) != 0) fail(errno);
    const int closed = fs.close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (inPlace_) {
        done_ = true;
        dropCopy(true);
        return;
    }
    if (fs.rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    done_ = true;
    syncFolder(fs, FolderOf(target_));
}
