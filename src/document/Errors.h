#pragma once

#include <stdexcept>
#include <string>

// Run-time errors of the program. The message is UTF-8 and is what the general
// error box shows; the box adds the full stop.
class KantrelError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Text that is not integer text.
class EConvertError : public KantrelError {
public:
    using KantrelError::KantrelError;
};

// A file that cannot be opened, read or written.
class EInOutError : public KantrelError {
public:
    EInOutError(const std::string& message, int errorCode)
        : KantrelError(message), errorCode_(errorCode) {}
    int errorCode() const { return errorCode_; }

private:
    int errorCode_;
};

// Memory for a document or grid of the asked size cannot be had.
class EOutOfMemory : public KantrelError {
public:
    using KantrelError::KantrelError;
};
