#pragma once

#include <string>
#include <vector>

class LineReader;
class SafeFileWriter;

// The name lines after the body: one name per line, byte for byte, except that a
// CR or a Ctrl-Z in a name is written as "?", since the file could not give either
// back. Default names are both: those of nodes 205 and 218, and every 256 nodes on.

void WriteNames(SafeFileWriter& file, const std::vector<std::string>& names);

// Reads a line into names[i] for i from 0 while the file has not ended, up to
// names.size(). Names the file does not supply keep what they hold; lines after
// the last name are never read.
void ReadNames(LineReader& file, std::vector<std::string>& names);
