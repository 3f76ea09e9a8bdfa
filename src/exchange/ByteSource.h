#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes of a file for the readers of other tools' formats, in blocks, through
// the replaceable file system. Only regular files are read, as for the exchange
// files.
class ByteSource {
public:
    // Opens path (in the file system's encoding); throws EInOutError.
    explicit ByteSource(const std::string& path);
    ~ByteSource();
    ByteSource(const ByteSource&) = delete;
    ByteSource& operator=(const ByteSource&) = delete;

    // Up to count bytes into buffer; 0 once the file has ended. Throws EInOutError.
    std::size_t read(char* buffer, std::size_t count);

    // Back to the first byte, to read the file again. Throws EInOutError.
    void rewind();

    // Up to count bytes from offset on, without moving where read() goes on: fewer
    // may come, and 0 from the file's end on. Safe from several threads at once.
    // Throws EInOutError.
    std::size_t readAt(char* buffer, std::size_t count, uint64_t offset);
    // Where read() goes on, and moving it there. Throws EInOutError.
    uint64_t position() const { return position_; }
    void seek(uint64_t offset);

    // The file's size when it was opened: a guide for how to split the work of
    // reading it, never a limit to it.
    uint64_t sizeWhenOpened() const { return sizeWhenOpened_; }

private:
    std::string path_;
    std::size_t sizeWhenOpened_ = 0;
    int fd_ = -1;
    uint64_t position_ = 0;
};
