#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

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

    // Whether the data has ended, so that readLine() only gives empty lines.
    bool atEnd();

    // How many lines readLine() has given so far, the current line's number.
    int lineNumber() const { return lineNumber_; }

private:
    void settle();
    void readBlock();

    std::string path_;
    int fd_ = -1;
    struct FreeBlock {
        void operator()(char* block) const;
    };
    // From malloc, so that a line longer than the buffer can grow it with realloc.
    std::unique_ptr<char[], FreeBlock> buffer_;
    std::size_t capacity_;
    std::size_t begin_ = 0;  // unread bytes are [begin_, end_)
    std::size_t end_ = 0;
    bool ended_ = false;   // nothing more comes from the file
    bool skipLf_ = false;  // the last line ended at CR; an LF next belongs to it
    int lineNumber_ = 0;
};
