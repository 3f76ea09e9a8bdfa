#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Writes an 8-bit text file whose every line ends in CR LF, byte for byte, with no
// byte-order mark. The bytes go to a new file beside the target, with the target's
// owner, group and mode where the system allows; commit() flushes it to disk and
// only then puts it in place of the target. Until then, and after any failure, an
// existing target keeps its old content and the new file is removed. File errors
// throw EInOutError.
//
// The target is the file at the end of the path's symbolic links, followed as the
// system follows them; the links stay links. A link that points nowhere gets the
// file it names, as the shell's > does.
class LineWriter {
public:
    static constexpr std::size_t kBufferSize = std::size_t(1) << 20;

    // Refuses an existing target that may not be written or is no regular file,
    // then creates the new file. path is in the file system's encoding.
    explicit LineWriter(const std::string& path, std::size_t bufferSize = kBufferSize);
    // Without commit() the new file is removed.
    ~LineWriter();
    LineWriter(const LineWriter&) = delete;
    LineWriter& operator=(const LineWriter&) = delete;

    void writeLine(std::string_view line) {
        write(line);
        endLine();
    }
    void write(std::string_view bytes);
    void endLine() { write("\r\n"); }

    // Room for count bytes at the returned position, to be filled directly and
    // handed back with advance(end of what was filled).
    char* reserve(std::size_t count);
    void advance(char* end) { used_ = std::size_t(end - buffer_.get()); }

    // Writes the rest, flushes to disk, closes and replaces the target.
    void commit();

private:
    void keepOwnerAndMode(const struct stat& old);
    void flushBuffer();
    [[noreturn]] void fail(int errorCode);
    void discard() noexcept;

    std::string target_;  // the path with its links followed
    std::string temporary_;
    int fd_ = -1;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool done_ = false;  // committed or discarded
};
