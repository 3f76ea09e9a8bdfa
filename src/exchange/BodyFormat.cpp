#include "exchange/BodyFormat.h"

#include <cstdlib>

#include "exchange/ListBody.h"
#include "exchange/MatrixBody.h"
#include "exchange/SparseGraph.h"

namespace {

constexpr BodyFormatInfo kFullMatrix{"ID:MATX;", WriteMatrixBody, ReadMatrixBody, u"Matrix",
                                     u"Eine Matrix"};
constexpr BodyFormatInfo kSparseList{"ID:LIST;", WriteListBody, ReadListBody, u"Liste",
                                     u"Eine Liste"};

// Line 1 is read back by its fourth character: "M" is the matrix body, anything
// else the list body.
static_assert(kFullMatrix.tag.size() >= 4 && kFullMatrix.tag[3] == 'M');
static_assert(kSparseList.tag.size() >= 4 && kSparseList.tag[3] != 'M');

}  // namespace

const BodyFormatInfo& FormatInfo(BodyFormat format) {
    // No default: the compiler names an enumerator that has no row.
    switch (format) {
        case BodyFormat::FullMatrix:
            return kFullMatrix;
        case BodyFormat::SparseList:
            return kSparseList;
    }
    std::abort();
}
