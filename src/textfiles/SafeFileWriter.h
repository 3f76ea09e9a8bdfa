#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Writes a file so that it keeps its old content unless the new is written whole:
// the program's one way of writing a file, for the exchange files, the formats of
// other tools, the node table, the drawings and the PDF. The bytes go out as given;
// writeLine() ends a line in CR LF, as the exchange files have them. File errors
// throw EInOutError.
//
// The file written is the one at the end of the path's symbolic links, followed as
// the system follows them; the links stay links. A link that points nowhere gets
// the file it names, as the shell's > does.
//
// Usually the bytes go to a new file beside that file; commit() flushes it to disk
// and only then renames it over the old one, with the old one's owner, group and
// mode where the system allows. An existing file holds either its old content or
// all of the new, whatever fails and even after a crash; after a failure the new
// file is removed.
//
// Two files are written in place instead, because a new file cannot take their
// place: one with further hard links, which a rename would cut off from the new
// content, and one in a folder that takes no new file. Their old content is first
// copied beside them, or into memory where the folder takes no copy. On every
// failure, and without commit(), the old content is written back, the file
// truncated to its old length and flushed before the error is reported; the file
// keeps its inode and every name of it shows the same bytes. This is not atomic:
// after a crash or power loss while the content is written, the file may hold
// parts of both, and the copy beside, if there is one, the old content. Should
// the writing back fail too, the copy beside stays; one in memory is lost.
class SafeFileWriter {
public:
    static constexpr std::size_t kBufferSize = std::size_t(1) << 20;

    // Refuses an existing file that may not be written or is no regular file, then
    // prepares the new file or the copy of the old content. path is in the file
    // system's encoding.
    explicit SafeFileWriter(const std::string& path, std::size_t bufferSize = kBufferSize);
    // Without commit() the file keeps its old content.
    ~SafeFileWriter();
    SafeFileWriter(const SafeFileWriter&) = delete;
    SafeFileWriter& operator=(const SafeFileWriter&) = delete;

    void writeLine(std::string_view line) {
        write(line);
        endLine();
    }
    void write(std::string_view bytes);
    void endLine() { write("\r\n"); }

    // Bytes formatted elsewhere: after the buffered ones, straight to the file
    // when they would not fit the buffer.
    void writeThrough(std::string_view bytes);

    // Room for count bytes at the returned position, to be filled directly and
    // handed back with advance(end of what was filled).
    char* reserve(std::size_t count);
    void advance(char* end) { used_ = std::size_t(end - buffer_.get()); }

    // Writes the rest, flushes to disk, closes and replaces the old content.
    void commit();

private:
    void keepOwnerAndMode(const struct stat& old);
    void startInPlace(bool copyBeside);
    bool copyOldContentBeside();
    void keepOldContentInMemory();
    bool restoreOldContent() noexcept;
    void dropCopy(bool removeIt) noexcept;
    void flushBuffer();
    void wrote(std::size_t count);
    [[noreturn]] void fail(int errorCode);
    void discard() noexcept;

    std::string target_;     // the path with its links followed
    std::string temporary_;  // the new file beside the target, until it is renamed
    int fd_ = -1;            // the new file, or the target when written in place
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    bool done_ = false;        // committed or discarded
    off_t writebackFrom_ = 0;  // the bytes before it are on their way to disk

    // Writing in place.
    bool inPlace_ = false;
    bool touched_ = false;  // the target may no longer hold its old content
    off_t written_ = 0;
    std::string copy_;  // the old content beside the target
    int copyFd_ = -1;
    std::string oldContent_;  // without a copy beside
    off_t oldSize_ = 0;
};
