// Lines of the matrix grid (a row and the column of the same index) that come, go and
// change places.

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "document/Errors.h"
#include "document/IntegerCells.h"
#include "document/IntegerText.h"
#include "document/WorkerPool.h"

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

void IntegerCells::freeInBackground(ZeroedBuffer values) {
    // A small block costs less to free than to hand over.
    if (values.size() < (std::size_t(4) << 20)) return;
    auto freed = std::make_shared<ZeroedBuffer>(std::move(values));
    WorkerPool::RunInBackground([freed]() mutable {
        freed->giveBackPages();
        freed.reset();
    });
}

namespace {

// Rows of n cells in the order that permuteLines gives them, in place: row r takes
// row order[r], so each cycle of the order (r, order[r], order[order[r]], ...)
// moves up by one, the first row, kept aside, going to the end. Moving the rows of
// a cycle one after the other permutes each one's cells on the way. Cycles run
// side by side, a long one in pieces, each piece's first row kept aside for the
// piece before. One pass over the cells with no new pages: 31 to 39 ms at 9999
// nodes, against 58 to 66 ms for a copy into fresh memory.
void PermuteInPlace(int32_t* cells, const std::vector<int>& order) {
    const std::size_t n = order.size();
    constexpr std::size_t kLongest = 64;  // rows of a piece
    struct Piece {
        std::size_t begin, end;  // in rows
        // A whole cycle keeps its first row in spares; a piece of a longer one keeps
        // its first row in saved at own, and takes its last from the next piece's.
        bool wholeCycle;
        std::size_t own, next;
    };
    std::vector<std::size_t> rows;  // the cycles' rows, one cycle after the other
    rows.reserve(n);
    std::vector<Piece> pieces;
    std::vector<uint8_t> seen(n, 0);
    std::size_t savedRows = 0;
    for (std::size_t start = 0; start < n; ++start) {
        if (seen[start]) continue;
        const std::size_t begin = rows.size();
        for (std::size_t r = start; !seen[r]; r = std::size_t(order[r])) {
            seen[r] = 1;
            rows.push_back(r);
        }
        const std::size_t end = rows.size();
        if (end - begin <= kLongest) {
            pieces.push_back({begin, end, true, 0, 0});
            continue;
        }
        const std::size_t first = savedRows;
        for (std::size_t at = begin; at < end; at += kLongest, ++savedRows)
            pieces.push_back({at, std::min(end, at + kLongest), false, savedRows, savedRows + 1});
        pieces.back().next = first;
    }
    // Everything is had before a cell moves, so nothing can fail halfway.
    std::vector<int32_t> saved(savedRows * n);
    const std::size_t parts = std::min<std::size_t>(pieces.size(), 4 * WorkerPool::WorkerCount());
    std::vector<int32_t> spares(parts * n);
    const auto row = [&](std::size_t r) { return cells + r * n; };
    WorkerPool::ForEach(pieces.size(), [&](std::size_t k) {
        if (!pieces[k].wholeCycle)
            std::copy_n(row(rows[pieces[k].begin]), n, saved.data() + pieces[k].own * n);
    });
    WorkerPool::ForEach(parts, [&](std::size_t part) {
        int32_t* spare = spares.data() + part * n;
        for (std::size_t k = pieces.size() * part / parts; k < pieces.size() * (part + 1) / parts;
             ++k) {
            const Piece& piece = pieces[k];
            const int32_t* last = saved.data() + piece.next * n;
            if (piece.wholeCycle) {
                std::copy_n(row(rows[piece.begin]), n, spare);
                last = spare;
            }
            for (std::size_t i = piece.begin; i < piece.end; ++i) {
                const int32_t* from = i + 1 < piece.end ? row(rows[i + 1]) : last;
                IntegerCells::orderRow(from, row(rows[i]), order);
            }
        }
    });
}

}  // namespace

void IntegerCells::permuteLines(const std::vector<int>& order, ZeroedBuffer ordered) {
    const std::size_t n = std::size_t(valueCols());
    if (ordered.size() == n * n)
        freeInBackground(std::exchange(values_, std::move(ordered)));
    else
        PermuteInPlace(values_.data(), order);
    knownZero_ = false;
    std::vector<std::size_t> position(n);
    for (std::size_t k = 0; k < n; ++k) position[std::size_t(order[k])] = k;
    moveOddTexts([&](std::size_t index) -> std::optional<std::size_t> {
        return position[index / n] * n + position[index % n];
    });
}
