// Rectangles of the matrix grid's cells: saved, written back, filled, and as text.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

// Copies rectangles of cells out of the value array and back, fills them with one text, and writes
// them out as tab-separated lines. A rect is given in grid coordinates, so the fixed columns and
// rows are subtracted before values_ is indexed. Numbers lie row by row in values_, while texts
// other than the plain decimal sit apart in odd_, so both have to be handled. A saved block
// numbers its texts from its own corner, and restoring splits that number by the block's width.
CellBlock IntegerCells::saveBlock(const QRect& rect) const {
    const std::size_t width = std::size_t(rect.width());
    CellBlock block{rect, std::vector<int32_t>(width * std::size_t(rect.height())), {}};
    const int col0 = rect.left() - fixedCols();
    forRows(rect, [&](int first, int end) {
        for (int row = first; row < end; ++row)
            std::memcpy(block.values.data() + std::size_t(row - rect.top()) * width,
                        values_.data() + indexOf(col0, row - fixedRows()), width * sizeof(int32_t));
    });
    for (const std::size_t index : oddTextsIn(rect)) {
        const QPoint cell = cellAt(index);
        block.texts.emplace_back(
            std::size_t(cell.y() - rect.top()) * width + std::size_t(cell.x() - rect.left()),
            odd_.at(index).text);
    }
    std::sort(block.texts.begin(), block.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return block;
}

void IntegerCells::restoreBlock(const CellBlock& block) {
    const QRect& rect = block.rect;
    const std::size_t width = std::size_t(rect.width());
    const int col0 = rect.left() - fixedCols();
    int32_t* cells = values();
    forRows(rect, [&](int first, int end) {
        for (int row = first; row < end; ++row)
            std::memcpy(cells + indexOf(col0, row - fixedRows()),
                        block.values.data() + std::size_t(row - rect.top()) * width,
                        width * sizeof(int32_t));
    });
    // Texts now in rect go before the saved ones are set; the other way round the restored texts
    // would be dropped too.
    forgetOddTexts(rect);
    // The index counts from the block's corner: in a block 3 wide, 5 is column 5 % 3 = 2 and row 5
    // / 3 = 1.
    for (const auto& [index, text] : block.texts)
        setValueText(col0 + int(index % width), rect.top() - fixedRows() + int(index / width),
                     text);
}

void IntegerCells::fill(const QRect& rect, QStringView text) {
    const std::optional<int32_t> value = TryStrToInt(text);
    // Only a text that is exactly the decimal form of its value can be kept as a bare number; "07"
    // would lose its spelling.
    if (!value || !IsCanonicalIntText(text, *value)) {
        GridCells::fill(rect, text);
        return;
    }
    // Zeros into storage that holds only zeros: its pages stay untouched.
    if (*value == 0 && knownZero_) {
        // Odd texts are stored apart from the numbers, so they must go even though no number
        // changes.
        forgetOddTexts(rect);
        return;
    }
    int32_t* cells = values();
    const int col0 = rect.left() - fixedCols();
    if (rect.width() == valueCols()) {
        // Whole rows are one block.
        WorkerPool::FillCells(cells + indexOf(col0, rect.top() - fixedRows()),
                              std::size_t(rect.width()) * std::size_t(rect.height()), *value);
    } else {
        forRows(rect, [&](int first, int end) {
            for (int row = first; row < end; ++row) {
                int32_t* start = cells + indexOf(col0, row - fixedRows());
                std::fill(start, start + rect.width(), *value);
            }
        });
    }
    forgetOddTexts(rect);
}

// False means that the text must be built another way; true with text left empty means that it
// would be longer than maxLength.
bool IntegerCells::fastRangeText(const QRect& rect, qsizetype maxLength,
                                 std::optional<QString>& text) const {
    // A text other than the plain decimal may need quotes; those take the long way.
    if (!valueArea().contains(rect) || !oddTextsIn(rect).empty()) return false;
    const std::size_t width = std::size_t(rect.width());
    const std::size_t rows = std::size_t(rect.height());
    // About one part per 2^20 cells: 4000 x 4000 cells give 15, if the rows and twice the worker
    // count allow that many.
    const std::size_t parts =
        std::clamp<std::size_t>(width * rows / (std::size_t(1) << 20), 1,
                                std::min(rows, std::size_t(WorkerPool::WorkerCount()) * 2));
    std::vector<QString> pieces(parts);
    std::atomic<bool> tooLong{false};
    const int col0 = rect.left() - fixedCols();
    WorkerPool::ForEach(parts, [&](std::size_t p) {
        // The cells of a line: eleven characters at most and a tab or line break.
        std::vector<char16_t> line(width * 12);
        QString& out = pieces[p];
        // Neighbouring parts share their bounds, so no row is missed or doubled: 10 rows in 3
        // parts are 0-2, 3-5 and 6-9.
        for (std::size_t r = rows * p / parts; r < rows * (p + 1) / parts; ++r) {
            if (tooLong.load(std::memory_order_relaxed)) return;
            const int32_t* cells =
                values_.data() + indexOf(col0, rect.top() + int(r) - fixedRows());
            char16_t* o = line.data();
            for (std::size_t c = 0; c < width; ++c) {
                char digits[12];
                const char* const end = IntToChars(cells[c], digits);
                for (const char* d = digits; d != end; ++d) *o++ = char16_t(*d);
                *o++ = u'\t';
            }
            // The tab after the last cell becomes the line break, so the last line ends with one
            // as well.
            o[-1] = u'\n';
            out.append(QStringView(line.data(), qsizetype(o - line.data())));
            if (out.size() > maxLength) tooLong = true;
        }
    });
    qsizetype total = 0;
    for (const QString& piece : pieces) total += piece.size();
    // Pieces that each fit can still be too long together.
    if (tooLong || total > maxLength) {
        text.reset();
        return true;
    }
    QString all;
    all.reserve(total);
    for (const QString& piece : pieces) all += piece;
    text = std::move(all);
    return true;
}
