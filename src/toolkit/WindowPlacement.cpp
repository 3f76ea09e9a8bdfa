#include "toolkit/WindowPlacement.h"

#include <algorithm>
#include <vector>

namespace {

constexpr int kGap = 8;

// v moved so that [v, v + length) lies in [first, first + room), or to first when
// it cannot.
int clampInto(int v, int length, int first, int room) {
    return std::max(first, std::min(v, first + room - length));
}

qint64 overlap(const QRect& a, const QRect& b) {
    const QRect both = a & b;
    return both.isEmpty() ? 0 : qint64(both.width()) * both.height();
}

}  // namespace

QPoint PlaceBeside(const QRect& beside, const QSize& size, const QRect& screen,
                   const QRect& avoid) {
    const int w = size.width(), h = size.height();
    const int atTop = clampInto(beside.top(), h, screen.top(), screen.height());
    const int atLeft = clampInto(beside.left(), w, screen.left(), screen.width());
    const QPoint besides[] = {
        {beside.right() + 1 + kGap, atTop},
        {beside.left() - kGap - w, atTop},
        {atLeft, beside.bottom() + 1 + kGap},
        {atLeft, beside.top() - kGap - h},
    };
    for (const QPoint& p : besides)
        if (screen.contains(QRect(p, size))) return p;

    // The least covered is found where an edge of the window meets an edge of the
    // area or of the screen: the cover changes linearly in between.
    std::vector<int> xs{avoid.right() + 1, screen.right() + 1 - w, avoid.left() - w, screen.left()};
    std::vector<int> ys{beside.top(), avoid.bottom() + 1, avoid.top() - h, screen.top(),
                        screen.bottom() + 1 - h};
    for (int& x : xs) x = clampInto(x, w, screen.left(), screen.width());
    for (int& y : ys) y = clampInto(y, h, screen.top(), screen.height());
    QPoint best = {xs.front(), ys.front()};
    qint64 least = overlap(QRect(best, size), avoid);
    for (const int x : xs) {
        for (const int y : ys) {
            const qint64 covered = overlap(QRect(QPoint(x, y), size), avoid);
            if (covered < least) {
                least = covered;
                best = {x, y};
            }
        }
    }
    return best;
}
