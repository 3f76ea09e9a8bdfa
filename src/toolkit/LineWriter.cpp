#include "LineWriter.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <random>

#include "FileErrors.h"
#include "FileSystem.h"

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

// Makes the rename itself durable; the file is in place already, so a failure
// here is not reported.
void syncFolder(FileSystem& fs, const std::string& folder) {
    const int fd = fs.open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    fs.fsync(fd);
    fs.close(fd);
}

}  // namespace

LineWriter::LineWriter(const std::string& path, std::size_t bufferSize)
    : target_(path), capacity_(std::max<std::size_t>(bufferSize, 16)) {
    FileSystem& fs = ActiveFileSystem();

    // The content goes to the file at the end of the links; the links stay. The new
    // file would replace a target the user may not write; test the target itself,
    // without emptying it. Only a regular file is replaced: a folder, FIFO or
    // device in its place stays.
    struct stat old;
    const bool exists = followLinks(fs, target_, old);
    if (exists) {
        if (S_ISDIR(old.st_mode)) ThrowFileError(EISDIR, target_);
        if (!S_ISREG(old.st_mode)) ThrowFileError(EPERM, target_);
        const int probe = fs.open(target_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC, 0);
        if (probe < 0) ThrowFileError(errno, target_);
        fs.close(probe);
    }

    // Everything that can fail without a trace comes before the new file exists.
    buffer_ = std::make_unique_for_overwrite<char[]>(capacity_);
    for (int attempt = 0; fd_ < 0; ++attempt) {
        temporary_ = temporaryName(target_);
        fd_ = fs.open(temporary_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0 && (errno != EEXIST || attempt == 100)) ThrowFileError(errno, target_);
    }
    if (exists) keepOwnerAndMode(old);
}

LineWriter::~LineWriter() {
    discard();
}

// At once rather than at commit(), so that the new content is never open to more
// users than the old was.
void LineWriter::keepOwnerAndMode(const struct stat& old) {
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
    if (fs.fsync(fd_) != 0) fail(errno);
    const int closed = fs.close(fd_);
    fd_ = -1;
    if (closed != 0) fail(errno);
    if (fs.rename(temporary_.c_str(), target_.c_str()) != 0) fail(errno);
    done_ = true;
    syncFolder(fs, FolderOf(target_));
}
