#include "document/IntegerCells.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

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
template <std::ptrdiff_t kBlock>
const int32_t* skipZeroBlocks(const int32_t* from, const int32_t* to) {
    while (to - from >= kBlock) {
        int32_t any = 0;
        for (std::ptrdiff_t i = 0; i < kBlock; ++i) any |= from[i];
        if (any != 0) break;
        from += kBlock;
    }
    return from;
}

const int32_t* firstNonZero(const int32_t* from, const int32_t* to) {
    // Where weights stand close together the next one is found before any block is
    // read; smaller blocks take the rest of a row, which is often shorter than one.
    for (const int32_t* near = from + std::min<std::ptrdiff_t>(to - from, 8); from != near; ++from)
        if (*from != 0) return from;
    from = skipZeroBlocks<32>(skipZeroBlocks<1024>(from, to), to);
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
    // Zeros into storage that holds only zeros: its pages stay untouched.
    if (*value == 0 && knownZero_) {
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

bool IntegerCells::fastRangeText(const QRect& rect, qsizetype maxLength,
                                 std::optional<QString>& text) const {
    // A text other than the plain decimal may need quotes; those take the long way.
    if (!valueArea().contains(rect) || !oddTextsIn(rect).empty()) return false;
    const std::size_t width = std::size_t(rect.width());
    const std::size_t rows = std::size_t(rect.height());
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
            o[-1] = u'\n';
            out.append(QStringView(line.data(), qsizetype(o - line.data())));
            if (out.size() > maxLength) tooLong = true;
        }
    });
    qsizetype total = 0;
    for (const QString& piece : pieces) total += piece.size();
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

std::size_t SparseCells::bytes() const {
    std::size_t total = sizeof(*this) + values.capacity() * sizeof(Value) +
                        texts.capacity() * sizeof(std::pair<uint32_t, QString>);
    for (const auto& [index, text] : texts) total += std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}

std::size_t RemovedLines::bytes() const {
    std::size_t total = sizeof(*this) + (rows.capacity() + cols.capacity()) * sizeof(int32_t) +
                        texts.capacity() * sizeof(texts.front()) +
                        fixed.capacity() * sizeof(QString);
    for (const auto& [index, text] : texts) total += std::size_t(text.capacity()) * sizeof(QChar);
    for (const QString& text : fixed) total += std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}

std::size_t RemovedLines::bytesFor(int size, int count) {
    // The weights, and the four header texts of each line.
    return sizeof(RemovedLines) +
           std::size_t(count) * (2 * std::size_t(size) - std::size_t(count)) * sizeof(int32_t) +
           std::size_t(count) * 4 * sizeof(QString);
}

template <typename Map>
void IntegerCells::moveOddTexts(Map to) {
    if (odd_.empty()) return;
    std::unordered_map<std::size_t, OddText> moved;
    moved.reserve(odd_.size());
    for (auto& [index, odd] : odd_)
        if (const std::optional<std::size_t> target = to(index)) moved[*target] = std::move(odd);
    odd_ = std::move(moved);
}

void IntegerCells::insertLines(int at, int count, const std::vector<QString>& fixedTexts) {
    const std::size_t n = std::size_t(valueCols());
    const std::size_t m = n + std::size_t(count);
    const std::size_t first = std::size_t(at);
    const std::size_t added = std::size_t(count);
    if (!values_.resize(m * m))
        throw EOutOfMemory("Nicht genügend Arbeitsspeicher für ein Raster mit " + IntToStr(int(m)) +
                           " x " + IntToStr(int(m)) + " Zellen");
    // From the last row up, each row's part after the new columns first: every
    // cell moves to a place at or after its own, so none is overwritten before it
    // has moved.
    int32_t* cells = values_.data();
    for (std::size_t r = n; r-- > 0;) {
        int32_t* to = cells + (r < first ? r : r + added) * m;
        const int32_t* from = cells + r * n;
        std::memmove(to + first + added, from + first, (n - first) * sizeof(int32_t));
        std::memmove(to, from, first * sizeof(int32_t));
        std::memset(to + first, 0, added * sizeof(int32_t));
    }
    std::memset(cells + first * m, 0, added * m * sizeof(int32_t));
    moveOddTexts([&](std::size_t index) -> std::optional<std::size_t> {
        const std::size_t c = index % n, r = index / n;
        return (r < first ? r : r + added) * m + (c < first ? c : c + added);
    });
    insertFixedLines(at, count, fixedTexts);
}

RemovedLines IntegerCells::removeLines(int at, int count) {
    const std::size_t n = std::size_t(valueCols());
    const std::size_t first = std::size_t(at);
    const std::size_t gone = std::size_t(count);
    const std::size_t m = n - gone;
    const auto removed = [&](std::size_t line) { return line >= first && line < first + gone; };
    RemovedLines lines{at, count, int(n), {}, {}, {}, {}};
    const int32_t* cells = values_.data();
    lines.rows.assign(cells + first * n, cells + (first + gone) * n);
    lines.cols.reserve(m * gone);
    for (std::size_t r = 0; r < n; ++r)
        if (!removed(r))
            lines.cols.insert(lines.cols.end(), cells + r * n + first,
                              cells + r * n + first + gone);
    for (const auto& [index, odd] : odd_)
        if (removed(index % n) || removed(index / n)) lines.texts.emplace_back(index, odd.text);
    std::sort(lines.texts.begin(), lines.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });

    // From the first row down, each row's part before the removed columns first:
    // every cell moves to a place at or before its own.
    int32_t* target = values_.data();
    for (std::size_t r = 0; r < n; ++r) {
        if (removed(r)) continue;
        int32_t* to = target + (r < first ? r : r - gone) * m;
        const int32_t* from = target + r * n;
        std::memmove(to, from, first * sizeof(int32_t));
        std::memmove(to + first, from + first + gone, (n - first - gone) * sizeof(int32_t));
    }
    values_.resize(m * m);
    moveOddTexts([&](std::size_t index) -> std::optional<std::size_t> {
        const std::size_t c = index % n, r = index / n;
        if (removed(c) || removed(r)) return std::nullopt;
        return (r < first ? r : r - gone) * m + (c < first ? c : c - gone);
    });
    lines.fixed = removeFixedLines(at, count);
    return lines;
}

void IntegerCells::restoreLines(const RemovedLines& removed) {
    insertLines(removed.at, removed.count, removed.fixed);
    const std::size_t n = std::size_t(removed.size);
    const std::size_t first = std::size_t(removed.at);
    const std::size_t count = std::size_t(removed.count);
    int32_t* cells = values();
    std::memcpy(cells + first * n, removed.rows.data(), removed.rows.size() * sizeof(int32_t));
    const int32_t* col = removed.cols.data();
    for (std::size_t r = 0; r < n; ++r) {
        if (r >= first && r < first + count) continue;
        std::memcpy(cells + r * n + first, col, count * sizeof(int32_t));
        col += count;
    }
    for (const auto& [index, text] : removed.texts)
        setValueText(int(index % n), int(index / n), text);
}

namespace {

constexpr std::size_t kTile = 64;

// How many threads share the work on an n x n area: one for a small one.
unsigned threadsFor(std::size_t n) {
    if (n < 1024) return 1;
    return unsigned(std::clamp(WorkerPool::WorkerCount(), 1, 8));
}

// Calls pair(thread, lower, upper) for the index of every cell below the diagonal
// of an n x n area and that of its mirror above it, tile by tile so that both stay
// in the cache. The tile rows are dealt out to threads in turn (later ones are
// longer); no two threads touch the same cell.
template <typename Pair>
void forEachMirrorPair(std::size_t n, unsigned threads, Pair pair) {
    const auto band = [&](unsigned thread) {
        for (std::size_t rowTile = thread * kTile; rowTile < n; rowTile += threads * kTile) {
            const std::size_t rowEnd = std::min(rowTile + kTile, n);
            for (std::size_t colTile = 0; colTile <= rowTile; colTile += kTile) {
                const std::size_t colEnd = std::min(colTile + kTile, n);
                for (std::size_t r = rowTile; r < rowEnd; ++r)
                    for (std::size_t c = colTile; c < std::min(colEnd, r); ++c)
                        pair(thread, r * n + c, c * n + r);
            }
        }
    };
    if (threads == 1) return band(0);
    WorkerPool::ForEach(threads, [&](std::size_t thread) { band(unsigned(thread)); });
}

}  // namespace

void IntegerCells::transpose() {
    const std::size_t n = std::size_t(valueCols());
    int32_t* cells = values_.data();
    forEachMirrorPair(n, threadsFor(n), [cells](unsigned, std::size_t lower, std::size_t upper) {
        std::swap(cells[lower], cells[upper]);
    });
    moveOddTexts([n](std::size_t index) -> std::optional<std::size_t> {
        return (index % n) * n + index / n;
    });
}

IntegerCells::LowerDifference IntegerCells::lowerDifference() const {
    const std::size_t n = std::size_t(valueCols());
    const int32_t* cells = values_.data();
    const unsigned threads = threadsFor(n);
    // Each thread's counts on a cache line of their own.
    struct alignas(64) Counts {
        LowerDifference counted;
    };
    std::vector<Counts> counts(threads);
    forEachMirrorPair(n, threads, [&](unsigned thread, std::size_t lower, std::size_t upper) {
        const bool differs = cells[lower] != cells[upper];
        counts[thread].counted.cells += differs;
        counts[thread].counted.nonZero += differs && cells[lower] != 0;
    });
    LowerDifference difference;
    for (const Counts& count : counts) {
        difference.cells += count.counted.cells;
        difference.nonZero += count.counted.nonZero;
    }
    // Cells of equal weight whose texts differ: "7" and "07".
    std::vector<std::size_t> lowers;
    for (const auto& [index, odd] : odd_) {
        const std::size_t c = index % n, r = index / n;
        if (r == c) continue;
        const std::size_t lower = r > c ? index : c * n + r;
        const std::size_t upper = r > c ? c * n + r : index;
        if (cells[lower] != cells[upper] || (r < c && odd_.count(lower))) continue;
        if (valueText(int(lower % n), int(lower / n)) == valueText(int(upper % n), int(upper / n)))
            continue;
        ++difference.cells;
        difference.nonZero += cells[lower] != 0;
    }
    return difference;
}

SparseCells IntegerCells::differingLowerCells() const {
    const std::size_t n = std::size_t(valueCols());
    const int32_t* cells = values_.data();
    const unsigned threads = threadsFor(n);
    std::vector<std::vector<SparseCells::Value>> found(threads);
    forEachMirrorPair(n, threads, [&](unsigned thread, std::size_t lower, std::size_t upper) {
        if (cells[lower] != cells[upper]) found[thread].push_back({uint32_t(lower), cells[lower]});
    });
    SparseCells saved;
    std::size_t count = 0;
    for (const auto& part : found) count += part.size();
    saved.values.reserve(count);
    for (auto& part : found) {
        saved.values.insert(saved.values.end(), part.begin(), part.end());
        std::vector<SparseCells::Value>().swap(part);
    }
    for (const auto& [index, odd] : odd_) {
        const std::size_t c = index % n, r = index / n;
        if (r == c) continue;
        const std::size_t lower = r > c ? index : c * n + r;
        const std::size_t upper = r > c ? c * n + r : index;
        if (r < c && odd_.count(lower)) continue;
        const QString lowerText = valueText(int(lower % n), int(lower / n));
        if (cells[lower] == cells[upper] && lowerText == valueText(int(upper % n), int(upper / n)))
            continue;
        if (cells[lower] == cells[upper]) saved.values.push_back({uint32_t(lower), cells[lower]});
        if (odd_.count(lower)) saved.texts.emplace_back(uint32_t(lower), lowerText);
    }
    const auto byIndex = [](const auto& a, const auto& b) { return a.index < b.index; };
    std::sort(saved.values.begin(), saved.values.end(), byIndex);
    std::sort(saved.texts.begin(), saved.texts.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    return saved;
}

void IntegerCells::symmetrize() {
    const std::size_t n = std::size_t(valueCols());
    int32_t* cells = values_.data();
    forEachMirrorPair(n, threadsFor(n), [cells](unsigned, std::size_t lower, std::size_t upper) {
        cells[lower] = cells[upper];
    });
    if (odd_.empty()) return;
    std::unordered_map<std::size_t, OddText> kept;
    for (const auto& [index, odd] : odd_) {
        const std::size_t c = index % n, r = index / n;
        if (r > c) continue;
        kept[index] = odd;
        if (r < c) kept[c * n + r] = odd;
    }
    odd_ = std::move(kept);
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
