#include "document/IntegerCells.h"

#include <algorithm>
#include <utility>

#include "document/Errors.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

IntegerCells& AsIntegerCells(GridCells& cells) {
    return dynamic_cast<IntegerCells&>(cells);
}

const IntegerCells& AsIntegerCells(const GridCells& cells) {
    return dynamic_cast<const IntegerCells&>(cells);
}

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
        freeInBackground(std::exchange(values_, std::move(values)));
        knownZero_ = freshPages_ = true;
    }
    odd_.clear();
    resizeFixed(cols, rows);
    notifyResized();
}

void IntegerCells::resizeValues(int valueCols, int valueRows) {
    // New storage starts with all cells at 0; every caller fills it afterwards.
    if (!fits(valueCols, valueRows)) {
        freeInBackground(std::exchange(values_, allocate(valueCols, valueRows)));
        knownZero_ = freshPages_ = true;
    }
    odd_.clear();
}

void IntegerCells::giveBackZeroPages() {
    freshPages_ = false;
    // Smaller blocks may come from the heap, their pages present and written with
    // zeros; from 32 MB on, the largest threshold glibc's calloc has, they come
    // fresh from the system.
    constexpr std::size_t kSystemCells = (std::size_t(32) << 20) / sizeof(int32_t);
    if (values_.size() >= kSystemCells) values_.giveBackPages();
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

std::vector<std::pair<std::size_t, QString>> IntegerCells::oddTextsOf(const QRect& rect) const {
    std::vector<std::pair<std::size_t, QString>> texts;
    for (const std::size_t index : oddTextsIn(rect)) texts.emplace_back(index, odd_.at(index).text);
    return texts;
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
