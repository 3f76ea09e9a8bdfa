#pragma once

#include <QString>

#include "document/Errors.h"

// An exchange file whose body does not fit the node count of its header: a matrix
// line with more values than nodes, or a list entry naming a node that is not there.
class EFormatError : public KantrelError {
public:
    using KantrelError::KantrelError;
};

// Throws EFormatError with the German text.
[[noreturn]] inline void ThrowFormatError(const QString& text) {
    throw EFormatError(text.toStdString());
}
