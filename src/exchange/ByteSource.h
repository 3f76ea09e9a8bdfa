#pragma once

#include <cstddef>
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

private:
    std::string path_;
    int fd_ = -1;
};
