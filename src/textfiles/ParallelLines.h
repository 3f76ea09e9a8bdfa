#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

class LineReader;
class SafeFileWriter;
class WeightMatrix;

// Bodies of many lines, read and written in chunks of whole lines whose lines are
// parsed or formatted on the worker pool (document/WorkerPool.h). With one worker
// both are the plain loop over the lines.

// Parses one line: its text, its number in the file and its index in the body.
using LineParser = std::function<void(std::string_view line, int lineNumber, int index)>;

// Reads the next `count` lines of file and hands each to parse, in any order and
// on any thread: parse may only touch what belongs to its own line. When parse
// throws for some lines, the exception of the first of them in file order is
// rethrown, after forget(from, to) has taken back whatever the lines of indexes
// from to to-1, the ones after it, may have stored; what the lines before stored
// stays, as when the lines are read one after the other.
void ReadLinesInParallel(LineReader& file, int count, const LineParser& parse,
                         const std::function<void(int from, int to)>& forget);

// Reads the rows of weights, one line each, through readRow(line, its number in the
// file, the row's cells, the row's length); as ReadLinesInParallel, the rows after a
// faulty line being zeroed again.
void ReadRowsInParallel(LineReader& file, WeightMatrix& weights,
                        void (*readRow)(std::string_view line, int lineNumber, int32_t* row,
                                        int n));

// Formats line `index` at out, with room for lineRoom bytes, and returns its end.
using LineFormatter = std::function<char*(int index, char* out)>;

// Writes `count` lines made by format, in order; the same bytes as one call of
// format after the other.
void WriteLinesInParallel(SafeFileWriter& file, int count, std::size_t lineRoom,
                          const LineFormatter& format);
