// The matrix grid's cells kept sparsely: the values that are not 0 and the odd texts.

#include <algorithm>
#include <atomic>
#include <mutex>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"
#include "document/ZeroScan.h"

// Saves cells as pairs of index and value plus a list of odd texts, taken from the whole matrix, a
// rectangle or chosen cells, and writes such lists back. An index counts row by row through the
// whole matrix, so a list fits only a matrix of the size it was taken from, and uint32_t holds it
// up to 65536 lines. A cell with an odd text and a value other than 0 is in both lists. Restoring
// touches just the listed cells. Sizes in bytes go by capacity, not by length.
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
                              // Ranges may be counted at the same time; each adds to the shared
                              // total once, not for every cell.
                              total += countNonZero(cells + begin, cells + end);
                          });
    return total;
}

// Measures the texts as entries of SparseCells::texts, not the memory that odd_ itself takes up.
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
        // Counting first costs a second pass over the cells but spares the list from growing and
        // being copied.
        saved.values.reserve(nonZeroCount());
        const int32_t* begin = values_.data();
        const int32_t* end = begin + values_.size();
        for (const int32_t* at = firstNonZero(begin, end); at != end;
             at = firstNonZero(at + 1, end))
            saved.values.push_back({uint32_t(at - begin), *at});
    }
    // Texts are gathered even if all numbers are 0, since a text such as "00" has no entry among
    // the values.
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

// Gives nothing if rect holds more than most values other than 0; exactly most is still accepted,
// and odd texts do not count towards the limit.
std::optional<SparseCells> IntegerCells::nonZeroCellsIn(const QRect& rect, std::size_t most) const {
    SparseCells saved;
    // This also keeps width above 0, by which the rows per range are divided below.
    if (rect.isEmpty()) return saved;
    if (!knownZero_) {
        const int col0 = rect.left() - fixedCols();
        const std::size_t width = std::size_t(rect.width());
        const auto rowCells = [&](int row) {
            return values_.data() + indexOf(col0, row - fixedRows());
        };
        // The values of each row are counted first, every part of rows adding to
        // the count they share, and all stop once it is past most: a block of
        // weights is given up after a part of it was read, not after its values
        // were copied.
        struct RowCount {
            int row;
            std::size_t count;
        };
        std::mutex rowsMutex;
        std::vector<RowCount> rows;
        std::atomic<std::size_t> total{0};
        std::atomic<bool> tooMany{false};
        forRows(rect, [&](int first, int end) {
            std::vector<RowCount> counted;
            for (int row = first; row < end; ++row) {
                // Leaving without handing over the counted rows is harmless, because the whole
                // result is given up once tooMany is set.
                if (tooMany.load(std::memory_order_relaxed)) return;
                const int32_t* cells = rowCells(row);
                const std::size_t count = countNonZero(cells, cells + width);
                if (count == 0) continue;
                counted.push_back({row, count});
                // The total only grows, so reading it again after the addition can include other
                // parts' rows but never gives a false alarm. With most = 100, rows of 60 and 50
                // values make 110 and stop the count.
                if (total += count; total > most) tooMany = true;
            }
            // Rows are collected without a lock and handed over once per part, in whatever order
            // the parts finish; hence the sort below.
            const std::lock_guard<std::mutex> lock(rowsMutex);
            rows.insert(rows.end(), counted.begin(), counted.end());
        });
        if (tooMany) return std::nullopt;
        // Then the rows that hold values, each into its own place.
        std::sort(rows.begin(), rows.end(),
                  [](const RowCount& a, const RowCount& b) { return a.row < b.row; });
        // Running sums of the counts: rows with 2, 5 and 1 values start at 0, 2 and 7 in a list of
        // 8. Each row then fills a stretch of its own, so no lock is needed and the values end up
        // in index order.
        std::vector<std::size_t> offsets(rows.size());
        std::size_t count = 0;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            offsets[i] = count;
            count += rows[i].count;
        }
        saved.values.resize(count);
        WorkerPool::ForRanges(
            rows.size(), std::max<std::size_t>(1, (std::size_t(1) << 20) / width),
            [&](std::size_t begin, std::size_t end) {
                for (std::size_t i = begin; i < end; ++i) {
                    const int32_t* cells = rowCells(rows[i].row);
                    // The index of the row's first cell in the whole matrix, not in rect.
                    const std::size_t start = indexOf(col0, rows[i].row - fixedRows());
                    SparseCells::Value* to = saved.values.data() + offsets[i];
                    for (const int32_t* at = firstNonZero(cells, cells + width);
                         at != cells + width; at = firstNonZero(at + 1, cells + width))
                        *to++ = {uint32_t(start + std::size_t(at - cells)), *at};
                }
            });
    }
    const std::vector<std::size_t> odd = oddTextsIn(rect);
    saved.texts.reserve(odd.size());
    for (const std::size_t index : odd)
        saved.texts.emplace_back(uint32_t(index), odd_.at(index).text);
    std::sort(saved.texts.begin(), saved.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return saved;
}

// Zeros are saved too, unlike in the searches above, so that restoring can turn a cell back to 0.
// The cells must lie in the value area, as their indexes are not checked.
SparseCells IntegerCells::cellsAt(const std::vector<QPoint>& cells) const {
    SparseCells saved;
    saved.values.reserve(cells.size());
    for (const QPoint& cell : cells) {
        const std::size_t index = indexOf(cell.x() - fixedCols(), cell.y() - fixedRows());
        saved.values.push_back({uint32_t(index), values_.data()[index]});
        if (const auto it = odd_.find(index); it != odd_.end())
            saved.texts.emplace_back(uint32_t(index), it->second.text);
    }
    const auto byIndex = [](const auto& a, const auto& b) { return a.index < b.index; };
    std::sort(saved.values.begin(), saved.values.end(), byIndex);
    std::sort(saved.texts.begin(), saved.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return saved;
}

// Puts the saved cells in place and returns what they held before; passing that result in again
// swaps them back.
SparseCells IntegerCells::swapCells(const SparseCells& saved) {
    std::vector<uint32_t> indexes;
    indexes.reserve(saved.values.size() + saved.texts.size());
    for (const SparseCells::Value& value : saved.values) indexes.push_back(value.index);
    for (const auto& [index, text] : saved.texts) indexes.push_back(index);
    std::sort(indexes.begin(), indexes.end());
    // A cell may be listed as a value, as a text or as both: values at 3 and 7 with texts at 7 and
    // 9 give 3, 7, 9.
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    SparseCells present;
    present.values.reserve(indexes.size());
    for (const uint32_t index : indexes) {
        present.values.push_back({index, values_.data()[index]});
        if (const auto it = odd_.find(index); it != odd_.end())
            present.texts.emplace_back(index, it->second.text);
    }
    // Only now may the cells change, as present had to be read from their old state.
    restoreCells(saved);
    return present;
}

void IntegerCells::restoreCells(const SparseCells& saved) {
    int32_t* cells = values();
    for (const SparseCells::Value& value : saved.values) {
        cells[value.index] = value.value;
        // A plain number replaces an odd text that the cell had. The saved texts follow after this
        // loop, or a cell in both lists would lose its text here.
        if (!odd_.empty()) odd_.erase(value.index);
    }
    const std::size_t n = std::size_t(valueCols());
    for (const auto& [index, text] : saved.texts)
        setValueText(int(index % n), int(index / n), text);
}
