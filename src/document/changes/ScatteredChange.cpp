/*
 * Exchanges single cells with their saved texts, one after the other and in place.
 */
#include "document/changes/ScatteredChange.h"

void ScatteredChange::swap(GridCells& cells) {
    // A cell may be listed only once: the entries run forwards both ways, so a second entry would
    // bring back the wrong text.
    for (auto& [cell, text] : saved_) {
        QString present = cells.text(cell.x(), cell.y());
        cells.setTextQuietly(cell.x(), cell.y(), text);
        text = std::move(present);
    }
}

std::size_t ScatteredChange::bytes() const {
    std::size_t total = sizeof(*this) + saved_.capacity() * sizeof(saved_.front());
    for (const auto& [cell, text] : saved_) total += std::size_t(text.capacity()) * sizeof(QChar);
    return total;
}

QRect ScatteredChange::area() const {
    return saved_.empty() ? QRect() : QRect(saved_.front().first, QSize(1, 1));
}

QRect ScatteredChange::bounds() const {
    // The null rectangle adds nothing to a union, so no cells give a null result.
    QRect all;
    for (const auto& [cell, text] : saved_) all |= QRect(cell, QSize(1, 1));
    return all;
}
