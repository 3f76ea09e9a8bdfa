// The matrix grid's cells and their mirror images across the diagonal: transposing,
// comparing and making symmetric.

#include <algorithm>

#include "document/IntegerCells.h"
#include "document/WorkerPool.h"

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
