#pragma once

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "textfiles/GrowingBuffer.h"

class ByteSource;

// Reads CSV records: a record ends at an LF outside quotes, a CR before that LF
// belongs to the line end; a field that starts with a double quote runs to the
// next lone one, "" standing for one quote, and may span lines. A UTF-8
// byte-order mark before the first record and empty lines are skipped. Only the
// current block, or the current record when it is longer, is held in memory. A
// quote still open at the end of the data throws EFormatError naming the line
// the quote stands in.
class CsvReader {
public:
    explicit CsvReader(ByteSource& source);
    ~CsvReader();
    CsvReader(const CsvReader&) = delete;
    CsvReader& operator=(const CsvReader&) = delete;

    // Moves to the next record; false once the data has ended.
    bool next();

    // Whether the data began with a UTF-8 byte-order mark, and whether every
    // record so far is valid UTF-8.
    bool byteOrderMark() const { return byteOrderMark_; }
    bool validUtf8() const { return validUtf8_; }

    // The number of the line the record starts on, from 1.
    int lineNumber() const { return lineNumber_; }

    // The record as it stands in the file, without its line end; valid until next().
    std::string_view raw() const { return record_; }
    // Whether the record holds no quote, so that raw() splits at every separator.
    bool plain() const { return plain_; }

    // The first of ";", tab and "," outside quotes in the record; ";" when it has none.
    char findSeparator() const;
    void setSeparator(char separator) { separator_ = separator; }
    char separator() const { return separator_; }

    // The record's fields without their quotes, at most limit of them; truncated()
    // then says whether there were more. Valid until next().
    const std::vector<std::string_view>& fields(std::size_t limit);
    bool truncated() const { return truncated_; }

    // For a reader that takes over the rest of the data itself: the present record
    // and every byte read after it, as one stretch, and whether the source has
    // ended. Valid until next() or resume().
    std::string_view buffered() const;
    bool sourceEnded() const { return ended_; }
    // Goes on after such a reader: bytes start at a record, on line `line`; after
    // them come the source's unread bytes, unless it has ended, or, when failure is
    // set, that error in place of the next read. next() then gives bytes' first
    // record.
    void resume(std::string_view bytes, int line, bool ended, std::exception_ptr failure);

private:
    void readMore();
    const char* nextLineEnd(const char* p, const char* stop);

    ByteSource& source_;
    GrowingBuffer buffer_;
    std::size_t begin_ = 0;  // unread bytes are [begin_, end_)
    std::size_t end_ = 0;
    // The last search for a line end: from lineEndFrom_, found at lineEnd_, or
    // none before end_ when lineEnd_ == end_. Offsets into the buffer.
    bool lineEndKnown_ = false;
    std::size_t lineEndFrom_ = 0;
    std::size_t lineEnd_ = 0;
    bool ended_ = false;
    std::exception_ptr failure_;  // to come in place of the next read
    bool started_ = false;
    bool byteOrderMark_ = false;
    bool validUtf8_ = true;
    int nextLine_ = 1;
    int lineNumber_ = 0;
    std::string_view record_;
    bool plain_ = true;
    char separator_ = ';';
    std::vector<std::string_view> fields_;
    std::string unquoted_;
    bool truncated_ = false;
};
