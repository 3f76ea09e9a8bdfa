#pragma once

#include <cstdint>

#include "exchange/BodyFormat.h"

class LineReader;
class SafeFileWriter;

// The two header lines of an exchange file: the format tag and the node count.

// The format's tag ("ID:MATX;" or "ID:LIST;"), then "LEN:<n>;".
void WriteHeader(SafeFileWriter& file, BodyFormat format, int n);

// Reads line 1: a matrix body exactly when its fourth character is "M". A line
// shorter than four characters selects the list body.
bool IstMatrixDatei(LineReader& file);

// Reads line 2: the characters from the fifth on, without any ";", as integer
// text. Throws EConvertError. The range is the caller's to check.
int32_t LaengeLesen(LineReader& file);
