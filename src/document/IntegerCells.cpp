#include "IntegerCells.h"

#include <cstring>

#include "Errors.h"
#include "IntegerText.h"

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
    if (!knownZero_) std::memset(values_.data(), 0, values_.size() * sizeof(int32_t));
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

void IntegerCells::setValueText(int valueCol, int valueRow, const QString& text) {
    const std::size_t index = indexOf(valueCol, valueRow);
    const std::optional<int32_t> value = TryStrToInt(QStringView(text));
    values()[index] = value.value_or(0);
    if (value && IsCanonicalIntText(text, *value))
        odd_.erase(index);
    else
        odd_[index] = OddText{text, value.has_value()};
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
