#pragma once

#include <QStringView>
#include <string_view>

class LineReader;
class SafeFileWriter;
class WeightMatrix;
class WeightRows;

// The body formats of an exchange file. Everything that tells one from another is
// its row in BodyFormat.cpp, so a further format is one more enumerator and its
// row; for an import to tell it from the others, DateiLesen's reading of line 1
// has to know it as well.
enum class BodyFormat { FullMatrix, SparseList };

struct BodyFormatInfo {
    // Line 1 as written, e.g. "ID:MATX;". On reading, line 1 selects the body by
    // its fourth character alone (IstMatrixDatei).
    std::string_view tag;
    // The n body lines of weights.
    void (*writeBody)(SafeFileWriter& file, const WeightRows& weights);
    // The n body lines into weights, which are all zero and of the header's size.
    void (*readBody)(LineReader& file, WeightMatrix& weights);
    // How the messages name the format: "als Matrix geschrieben!" after an export,
    // "Eine Matrix der Größe ..." after an import.
    QStringView exportWord;
    QStringView importSubject;
};

const BodyFormatInfo& FormatInfo(BodyFormat format);
