#pragma once

#include <string>
#include <vector>

class LineReader;
class LineWriter;

// The name lines after the body: one name per line, byte for byte.

void NamenSchreiben(LineWriter& file, const std::vector<std::string>& names);

// Reads a line into names[i] for i from 0 while the file has not ended, up to
// names.size(). Names the file does not supply keep what they hold; lines after
// the last name are never read.
void NamenLesen(LineReader& file, std::vector<std::string>& names);
