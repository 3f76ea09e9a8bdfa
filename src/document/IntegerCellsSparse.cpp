// The matrix grid's cells kept sparsely: the values that are not 0 and the odd texts.

#include <algorithm>
#include <atomic>
#include <mutex>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"
#include "document/ZeroScan.h"

std::size_t SparseCells::bytes() const {
    std::size_t total = sizeof(*this) + values.capacity() * sizeof(Value) +
                        texts.capacity() * sizeof(std::pair<uint32_t, QString>);
    for (const auto& [index, text] : texts) total += std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}
std::size_t IntegerCells::nonZeroCount() const {
    if (knownZero_) return 0;
    const int32_t* cells = values_.data();
    std::atomic<std::size_t> total{0};
    WorkerPool::ForRanges(values_.size(), std::size_t(1) << 20,
                          [&](std::size_t begin, std::size_t end) {
                              std::size_t count = 0;
                              for (std::size_t i = begin; i < end; ++i) count += cells[i] != 0;
                              total += count;
                          });
    return total;
}

std::size_t IntegerCells::oddTextBytes() const {
    std::size_t total = 0;
    for (const auto& [index, odd] : odd_)
        total +=
            sizeof(std::pair<uint32_t, QString>) + std::size_t(odd.text.capacity()) * sizeof(QChar);
    return total;
}

SparseCells IntegerCells::nonZeroCells() const {
    SparseCells saved;
    if (!knownZero_) {
        saved.values.reserve(nonZeroCount());
        const int32_t* begin = values_.data();
        const int32_t* end = begin + values_.size();
        for (const int32_t* at = firstNonZero(begin, end); at != end;
             at = firstNonZero(at + 1, end))
            saved.values.push_back({uint32_t(at - begin), *at});
    }
    saved.texts.reserve(odd_.size());
    for (const auto& [index, odd] : odd_) saved.texts.emplace_back(uint32_t(index), odd.text);
    std::sort(saved.texts.begin(), saved.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return saved;
}

std::size_t IntegerCells::oddTextBytesIn(const QRect& rect) const {
    std::size_t total = 0;
    for (const std::size_t index : oddTextsIn(rect))
        total += sizeof(std::pair<uint32_t, QString>) +
                 std::size_t(odd_.at(index).text.capacity()) * sizeof(QChar);
    return total;
}

std::optional<SparseCells> IntegerCells::nonZeroCellsIn(const QRect& rect, std::size_t most) const {
    SparseCells saved;
    if (rect.isEmpty()) return saved;
    if (!knownZero_) {
        // Each part of rows finds its values on its own; the parts are joined in
        // the order of their rows.
        const int col0 = rect.left() - fixedCols();
        const std::size_t width = std::size_t(rect.width());
        std::mutex partsMutex;
        std::vector<std::pair<int, std::vector<SparseCells::Value>>> parts;
        // Every part adds what each row found to the count they share, and all stop
        // once it is past most.
        std::atomic<std::size_t> total{0};
        std::atomic<bool> tooMany{false};
        forRows(rect, [&](int first, int end) {
            std::vector<SparseCells::Value> found;
            for (int row = first; row < end; ++row) {
                if (tooMany.load(std::memory_order_relaxed)) return;
                const std::size_t before = found.size();
                const std::size_t start = indexOf(col0, row - fixedRows());
                const int32_t* begin = values_.data() + start;
                const int32_t* stop = begin + width;
                for (const int32_t* at = firstNonZero(begin, stop); at != stop;
                     at = firstNonZero(at + 1, stop))
                    found.push_back({uint32_t(start + std::size_t(at - begin)), *at});
                if (total += found.size() - before; total > most) tooMany = true;
            }
            const std::lock_guard<std::mutex> lock(partsMutex);
            parts.emplace_back(first, std::move(found));
        });
        if (tooMany) return std::nullopt;
        std::sort(parts.begin(), parts.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        std::size_t count = 0;
        for (const auto& [first, found] : parts) count += found.size();
        saved.values.reserve(count);
        for (const auto& [first, found] : parts)
            saved.values.insert(saved.values.end(), found.begin(), found.end());
    }
    const std::vector<std::size_t> odd = oddTextsIn(rect);
    saved.texts.reserve(odd.size());
    for (const std::size_t index : odd)
        saved.texts.emplace_back(uint32_t(index), odd_.at(index).text);
    std::sort(saved.texts.begin(), saved.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return saved;
}

SparseCells IntegerCells::swapCells(const SparseCells& saved) {
    std::vector<uint32_t> indexes;
    indexes.reserve(saved.values.size() + saved.texts.size());
    for (const SparseCells::Value& value : saved.values) indexes.push_back(value.index);
    for (const auto& [index, text] : saved.texts) indexes.push_back(index);
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    SparseCells present;
    present.values.reserve(indexes.size());
    for (const uint32_t index : indexes) {
        present.values.push_back({index, values_.data()[index]});
        if (const auto it = odd_.find(index); it != odd_.end())
            present.texts.emplace_back(index, it->second.text);
    }
    restoreCells(saved);
    return present;
}

void IntegerCells::restoreCells(const SparseCells& saved) {
    int32_t* cells = values();
    for (const SparseCells::Value& value : saved.values) {
        cells[value.index] = value.value;
        if (!odd_.empty()) odd_.erase(value.index);
    }
    const std::size_t n = std::size_t(valueCols());
    for (const auto& [index, text] : saved.texts)
        setValueText(int(index % n), int(index / n), text);
}
