/*
 * Sorts a drawing's nodes, lines and labels into buckets once, then answers clicks by testing
 * exactly the few items near the point. The constructor samples each line and packs the three
 * tables through fill; nodeAt and edgeAt walk them through near, which reports candidates, not
 * hits. The drawing is held by reference, so it must outlive this object and keep its items' order
 * and places. Queries write to seen_ and query_ although they are const, so one object serves one
 * thread at a time.
 */
#include "drawing/DrawingHits.h"

#include <QFont>
#include <QFontMetricsF>
#include <algorithm>
#include <cmath>
#include <limits>

#include "drawing/GraphLayout.h"

namespace {

// The line of an edge as a polyline, eight steps a piece of its curve.
std::vector<QPointF> polylineOf(const DrawnEdge& edge) {
    // The path must not be empty: a start point, then three points for each cubic piece, so 7
    // points make 2 pieces.
    std::vector<QPointF> points{edge.path.front()};
    for (std::size_t i = 0; i + 3 < edge.path.size(); i += 3) {
        const QPointF p0 = edge.path[i], p1 = edge.path[i + 1], p2 = edge.path[i + 2],
                      p3 = edge.path[i + 3];
        // A straight piece, as the large layouts give, needs no steps.
        if (p0 == p1 && p2 == p3) {
            points.push_back(p3);
            continue;
        }
        for (int step = 1; step <= 8; ++step) {
            const qreal t = step / 8.0, u = 1 - t;
            points.push_back(u * u * u * p0 + 3 * u * u * t * p1 + 3 * u * t * t * p2 +
                             t * t * t * p3);
        }
    }
    // The curve is extended to the tip, so that the arrowhead can be hit too.
    if (edge.arrow) points.push_back(edge.arrowTip);
    return points;
}

qreal distanceToPolyline(const std::vector<QPointF>& points, QPointF p) {
    qreal best = std::numeric_limits<qreal>::max();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const QPointF a = points[i - 1], b = points[i];
        const QPointF ab = b - a;
        const qreal length2 = QPointF::dotProduct(ab, ab);
        // The foot of the perpendicular, held within the segment: from (0,0) to (10,0), the point
        // (13,4) gives t = 1 and distance 5. A segment of no length counts as its start point.
        const qreal t =
            length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0;
        const QPointF d = p - (a + t * ab);
        best = std::min(best, std::hypot(d.x(), d.y()));
    }
    return best;
}

QFontMetricsF labelMetrics() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(EdgeFontSize));
    return QFontMetricsF(font);
}

// Font and padding match those the painter uses, so the area hit is the patch drawn.
QRectF labelRect(const QFontMetricsF& metrics, const DrawnEdge& edge) {
    const QSizeF size(metrics.horizontalAdvance(edge.label) + 4, metrics.height());
    return QRectF(edge.labelCenter - QPointF(size.width(), size.height()) / 2, size);
}

}  // namespace

DrawingHits::DrawingHits(const GraphDrawing& drawing) : drawing_(drawing) {
    area_ = drawing.bounds.adjusted(-DrawingMargin, -DrawingMargin, DrawingMargin, DrawingMargin);
    // About four nodes a bucket, and buckets no smaller than a node.
    const qreal buckets = std::max<qreal>(1, qreal(drawing.nodes.size()) / 4);
    // For 100 nodes on 1000 by 1000 points: 25 buckets of 200 by 200, in 5 columns and 5 rows.
    cell_ = std::max(std::sqrt(area_.width() * area_.height() / buckets), 40.0);
    cols_ = std::max(1, int(std::ceil(area_.width() / cell_)));
    rows_ = std::max(1, int(std::ceil(area_.height() / cell_)));
    const std::size_t count = std::size_t(cols_) * std::size_t(rows_);
    auto bucketOf = [this](QPointF p) {
        return uint32_t(bucketRow(p.y()) * cols_ + bucketCol(p.x()));
    };

    std::vector<std::pair<uint32_t, uint32_t>> entries;
    entries.reserve(drawing.nodes.size());
    for (std::size_t i = 0; i < drawing.nodes.size(); ++i) {
        const DrawnNode& node = drawing.nodes[i];
        largestNode_ = std::max({largestNode_, node.size.width() / 2, node.size.height() / 2});
        entries.emplace_back(bucketOf(node.center), uint32_t(i));
    }
    nodes_ = fill(count, entries);

    entries.clear();
    for (std::size_t k = 0; k < drawing.edges.size(); ++k) {
        const std::vector<QPointF> points = polylineOf(drawing.edges[k]);
        // Stands for no bucket yet; successive samples in the same bucket then make one entry.
        uint32_t last = std::numeric_limits<uint32_t>::max();
        auto add = [&](QPointF p) {
            const uint32_t bucket = bucketOf(p);
            if (bucket != last) entries.emplace_back(bucket, uint32_t(k));
            last = bucket;
        };
        add(points.front());
        for (std::size_t i = 1; i < points.size(); ++i) {
            const QPointF d = points[i] - points[i - 1];
            // Rounded up so that samples lie at most half a bucket apart, which edgeAt relies on:
            // with buckets of 200, a segment of 250 takes 3 steps.
            const int steps = std::max(1, int(std::ceil(std::hypot(d.x(), d.y()) / (cell_ / 2))));
            for (int s = 1; s <= steps; ++s) add(points[i - 1] + d * (qreal(s) / steps));
        }
    }
    // A line may pass through a bucket twice, far apart along it.
    std::sort(entries.begin(), entries.end());
    // Removes only neighbours that are equal, hence the sort before it.
    entries.erase(std::unique(entries.begin(), entries.end()), entries.end());
    edges_ = fill(count, entries);

    entries.clear();
    const QFontMetricsF metrics = labelMetrics();
    for (std::size_t k = 0; k < drawing.edges.size(); ++k) {
        const QRectF rect = labelRect(metrics, drawing.edges[k]);
        largestLabel_ = std::max({largestLabel_, rect.width() / 2, rect.height() / 2});
        entries.emplace_back(bucketOf(drawing.edges[k].labelCenter), uint32_t(k));
    }
    labels_ = fill(count, entries);
    // One array serves nodes, edges and labels, since every query has a number of its own; it
    // needs room for the larger index range.
    seen_.assign(std::max(drawing.nodes.size(), drawing.edges.size()), 0);
}

DrawingHits::Buckets DrawingHits::fill(std::size_t bucketCount,
                                       const std::vector<std::pair<uint32_t, uint32_t>>& entries) {
    Buckets buckets;
    buckets.first.assign(bucketCount + 1, 0);
    // A counting sort. Counts go one place further on, so that the sums below become starts: items
    // 5, 7, 8 in buckets 0, 2, 2 of three give first = 0, 1, 1, 3.
    for (const auto& entry : entries) ++buckets.first[entry.first + 1];
    for (std::size_t i = 1; i <= bucketCount; ++i) buckets.first[i] += buckets.first[i - 1];
    buckets.items.resize(entries.size());
    // Write positions, advanced per bucket while first keeps the starts.
    std::vector<uint32_t> next(buckets.first.begin(), buckets.first.end() - 1);
    for (const auto& entry : entries) buckets.items[next[entry.first]++] = entry.second;
    return buckets;
}

int DrawingHits::bucketCol(qreal x) const {
    // Points outside the area go to the border buckets, when stored and when asked for alike, so
    // they are still found.
    return std::clamp(int(std::floor((x - area_.left()) / cell_)), 0, cols_ - 1);
}

int DrawingHits::bucketRow(qreal y) const {
    return std::clamp(int(std::floor((y - area_.top()) / cell_)), 0, rows_ - 1);
}

template <typename Visit>
void DrawingHits::near(const Buckets& buckets, QPointF p, qreal reach, Visit visit) const {
    // A new number marks every item unseen without clearing the array. When it wraps to 0, old
    // marks could match again, so they are cleared and counting restarts at 1.
    if (++query_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        query_ = 1;
    }
    const int left = bucketCol(p.x() - reach), right = bucketCol(p.x() + reach);
    const int top = bucketRow(p.y() - reach), bottom = bucketRow(p.y() + reach);
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const std::size_t bucket = std::size_t(r) * std::size_t(cols_) + std::size_t(c);
            for (uint32_t i = buckets.first[bucket]; i < buckets.first[bucket + 1]; ++i) {
                const uint32_t item = buckets.items[i];
                // A line is listed in several buckets but visited once.
                if (seen_[item] == query_) continue;
                seen_[item] = query_;
                visit(item);
            }
        }
}

int DrawingHits::nodeAt(QPointF p, qreal reach) const {
    int found = -1;
    // Nodes are filed by centre alone, so the search must reach as far as the largest node
    // extends.
    near(nodes_, p, std::max(largestNode_, reach), [&](uint32_t i) {
        // Buckets are not visited in drawing order; the highest index wins, as it was painted on
        // top.
        if (int(i) < found) return;
        const DrawnNode& node = drawing_.nodes[i];
        const QPointF d = p - node.center;
        const qreal rx = node.size.width() / 2, ry = node.size.height() / 2;
        // At most 1 inside the ellipse: with half axes 30 and 20, the offset (15,10) gives 0.25 +
        // 0.25.
        if (d.x() * d.x() / (rx * rx) + d.y() * d.y() / (ry * ry) <= 1 ||
            std::hypot(d.x(), d.y()) <= reach)
            found = int(i);
    });
    return found;
}

int DrawingHits::edgeAt(QPointF p, qreal reach, bool labels) const {
    int nearest = -1;
    qreal best = reach;
    // Half a bucket more: a line's samples are half a bucket apart.
    near(edges_, p, reach + cell_ / 2, [&](uint32_t k) {
        const qreal d = distanceToPolyline(polylineOf(drawing_.edges[k]), p);
        // The second test lets in a line at exactly reach, and gives equal distances to the lowest
        // index whatever the bucket order.
        if (d < best || (d == best && (nearest < 0 || int(k) < nearest))) {
            best = d;
            nearest = int(k);
        }
    });
    // A line within reach takes precedence over a label, even if p lies on the label.
    if (nearest >= 0 || !labels) return nearest;
    const QFontMetricsF metrics = labelMetrics();
    int found = -1;
    near(labels_, p, largestLabel_, [&](uint32_t k) {
        // Where labels overlap, the edge of the lowest index is taken.
        if ((found < 0 || int(k) < found) && labelRect(metrics, drawing_.edges[k]).contains(p))
            found = int(k);
    });
    return found;
}
