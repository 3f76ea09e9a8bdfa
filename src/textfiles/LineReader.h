#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textfiles/GrowingBuffer.h"

// Reads an 8-bit text file line by line, byte for byte, in large blocks:
// - a line ends at CR; an LF right after that CR belongs to the line end, an LF
//   anywhere else is an ordinary character;
// - the byte 26 (Ctrl-Z) ends the data as the end of the file does;
// - lines may be of any length;
// - reading when the data has ended gives an empty line.
// Only the current block, or the current line when it is longer, is held in memory.
class LineReader {
public:
    static constexpr std::size_t kBlockSize = std::size_t(1) << 20;

    // Opens path (in the file system's encoding); throws EInOutError, also when
    // path is no regular file (a folder, FIFO or device: "Dateizugriff verweigert").
    explicit LineReader(const std::string& path, std::size_t blockSize = kBlockSize);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // The next line without its end. The view stays valid until the next call.
    std::string_view readLine();

    // The next lines, as readLine() would give them one by one, at most maxLines
    // of them and at least one: the whole lines among about `bytes` bytes read
    // ahead, or the one line that is longer. The views stay valid until the next
    // call of readLines(), while readAhead() and readLine() go on in a second
    // buffer. A read that fails while reading ahead is reported only when the
    // lines read before it are used up, as readLine() would report it.
    void readLines(int maxLines, std::size_t bytes, std::vector<std::string_view>& lines);
    // Reads until about `bytes` bytes are buffered, for the next readLines().
    void readAhead(std::size_t bytes);

    // Whether the data has ended, so that readLine() only gives empty lines.
    bool atEnd();

    // How many lines readLine() has given so far, the current line's number.
    int lineNumber() const { return lineNumber_; }

private:
    void settle();
    void readBlock();
    int readMore();
    void handOver(std::size_t bytes);
    std::size_t aheadBytes(std::size_t bytes) const;

    std::string path_;
    int fd_ = -1;
    GrowingBuffer buffer_;
    // The buffer that holds the lines readLines() gave last.
    GrowingBuffer spare_;
    std::size_t begin_ = 0;  // unread bytes are [begin_, end_)
    std::size_t end_ = 0;
    bool ended_ = false;        // nothing more comes from the file
    bool skipLf_ = false;       // the last line ended at CR; an LF next belongs to it
    int pendingError_ = 0;      // of a read ahead, reported by the next read
    std::size_t fileSize_ = 0;  // when it was opened
    int lineNumber_ = 0;
};
