#include "document/IntegerCells.h"

#include <algorithm>
#include <cstring>

#include "document/Errors.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

ZeroedBuffer IntegerCells::allocate(int valueCols, int valueRows) {
    const std::size_t count = std::size_t(valueCols) * std::size_t(valueRows);
    ZeroedBuffer buffer = ZeroedBuffer::tryAllocate(count);
    if (count != 0 && buffer.empty())
        throw EOutOfMemory("Nicht genügend Arbeitsspeicher für ein Raster mit " +
                           IntToStr(valueCols) + " x " + IntToStr(valueRows) + " Zellen");
    return buffer;
}

void IntegerCells::resizeWith(int cols, int rows, ZeroedBuffer values) {
    if (!values.empty()) {
        values_ = std::move(values);
        knownZero_ = true;
    }
    odd_.clear();
    resizeFixed(cols, rows);
    notifyResized();
}

void IntegerCells::resizeValues(int valueCols, int valueRows) {
    // New storage starts with all cells at 0; every caller fills it afterwards.
    if (!fits(valueCols, valueRows)) {
        values_ = allocate(valueCols, valueRows);
        knownZero_ = true;
    }
    odd_.clear();
}

void IntegerCells::zeroValues() {
    if (!knownZero_) WorkerPool::FillCells(values_.data(), values_.size(), 0);
    knownZero_ = true;
    odd_.clear();
}

QString IntegerCells::valueText(int valueCol, int valueRow) const {
    const std::size_t index = indexOf(valueCol, valueRow);
    if (!odd_.empty()) {
        if (const auto it = odd_.find(index); it != odd_.end()) return it->second.text;
    }
    return QString::number(values_.data()[index]);
}

void IntegerCells::setValueText(int valueCol, int valueRow, QStringView text) {
    const std::size_t index = indexOf(valueCol, valueRow);
    const std::optional<int32_t> value = TryStrToInt(text);
    values()[index] = value.value_or(0);
    if (value && IsCanonicalIntText(text, *value)) {
        if (!odd_.empty()) odd_.erase(index);
    } else {
        odd_[index] = OddText{text.toString(), value.has_value()};
    }
}

namespace {

// The first value of [from, to) that is not 0, or to. Blocks are tested whole
// first, which the compiler vectorises, so a 9999-node matrix of zeros is read at
// memory speed.
const int32_t* firstNonZero(const int32_t* from, const int32_t* to) {
    constexpr std::ptrdiff_t kBlock = 1024;
    while (to - from >= kBlock) {
        int32_t any = 0;
        for (std::ptrdiff_t i = 0; i < kBlock; ++i) any |= from[i];
        if (any != 0) break;
        from += kBlock;
    }
    return std::find_if(from, to, [](int32_t value) { return value != 0; });
}

}  // namespace

std::optional<QPoint> IntegerCells::nextWeight(QPoint after) const {
    // Storage fresh from the allocator holds zeros only, and is not even read.
    if (knownZero_ || values_.size() == 0) return std::nullopt;
    const int32_t* begin = values_.data();
    const int32_t* end = begin + values_.size();
    const int32_t* start =
        valueArea().contains(after)
            ? begin + indexOf(after.x() - fixedCols(), after.y() - fixedRows()) + 1
            : begin;
    const int32_t* hit = firstNonZero(start, end);
    if (hit == end) {
        hit = firstNonZero(begin, start);
        if (hit == start) return std::nullopt;
    }
    return cellAt(std::size_t(hit - begin));
}

std::vector<std::pair<QPoint, QString>> IntegerCells::invalidCells() const {
    std::vector<std::pair<QPoint, QString>> cells;
    for (const auto& [index, odd] : odd_)
        if (!odd.valid) cells.emplace_back(cellAt(index), odd.text);
    std::sort(cells.begin(), cells.end(), [](const auto& a, const auto& b) {
        return std::pair(a.first.x(), a.first.y()) < std::pair(b.first.x(), b.first.y());
    });
    return cells;
}

std::vector<std::size_t> IntegerCells::oddTextsIn(const QRect& rect) const {
    std::vector<std::size_t> found;
    if (odd_.empty()) return found;
    // Cell by cell when the rectangle is the smaller, else through the whole map.
    if (std::size_t(rect.width()) * std::size_t(rect.height()) < odd_.size()) {
        for (int row = rect.top(); row <= rect.bottom(); ++row) {
            for (int col = rect.left(); col <= rect.right(); ++col) {
                const std::size_t index = indexOf(col - fixedCols(), row - fixedRows());
                if (odd_.count(index)) found.push_back(index);
            }
        }
    } else {
        for (const auto& [index, odd] : odd_)
            if (rect.contains(cellAt(index))) found.push_back(index);
    }
    return found;
}

std::vector<QPoint> IntegerCells::invalidCellsIn(const QRect& rect) const {
    std::vector<QPoint> cells;
    for (const std::size_t index : oddTextsIn(rect))
        if (!odd_.at(index).valid) cells.push_back(cellAt(index));
    return cells;
}

void IntegerCells::forgetOddTexts(const QRect& rect) {
    for (const std::size_t index : oddTextsIn(rect)) odd_.erase(index);
}

// Runs rowPart(first, end) over the rows top to bottom of a rect, in parts on the
// pool when the rect holds many cells.
void IntegerCells::forRows(const QRect& rect,
                           const std::function<void(int first, int end)>& rowPart) const {
    const std::size_t width = std::size_t(rect.width());
    // About 4 MB of cells a part.
    const std::size_t rowsPerPart = std::max<std::size_t>(1, (std::size_t(1) << 20) / width);
    WorkerPool::ForRanges(std::size_t(rect.height()), rowsPerPart,
                          [&](std::size_t begin, std::size_t end) {
                              rowPart(rect.top() + int(begin), rect.top() + int(end));
                          });
}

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
    forgetOddTexts(rect);
    for (const auto& [index, text] : block.texts)
        setValueText(col0 + int(index % width), rect.top() - fixedRows() + int(index / width),
                     text);
}

void IntegerCells::fill(const QRect& rect, QStringView text) {
    const std::optional<int32_t> value = TryStrToInt(text);
    if (!value || !IsCanonicalIntText(text, *value)) {
        GridCells::fill(rect, text);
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

std::optional<IntegerCells::InvalidCell> IntegerCells::firstInvalidColumnMajor() const {
    std::optional<InvalidCell> first;
    for (const auto& [index, odd] : odd_) {
        if (odd.valid) continue;
        const int col = int(index % std::size_t(valueCols()));
        const int row = int(index / std::size_t(valueCols()));
        if (!first || col < first->valueCol || (col == first->valueCol && row < first->valueRow))
            first = InvalidCell{col, row, odd.text};
    }
    return first;
}

int IntegerCells::repairInvalid() {
    int repaired = 0;
    for (auto it = odd_.begin(); it != odd_.end();) {
        if (it->second.valid) {
            ++it;
            continue;
        }
        values_.data()[it->first] = 0;
        it = odd_.erase(it);
        ++repaired;
    }
    return repaired;
}
