#pragma once

#include <QPointF>
#include <QRectF>
#include <cstdint>
#include <vector>

struct GraphDrawing;

// What of a drawing lies under a point: nodes, lines and weights kept in a grid of
// buckets over the drawing, so that a click asks a few of them, not all 10^5
// lines. Each node is kept in the bucket of its centre; each line in every bucket
// it passes, sampled at half a bucket's width; each weight in the bucket of its
// label's centre.
class DrawingHits {
public:
    explicit DrawingHits(const GraphDrawing& drawing);

    // The node whose ellipse holds p, or whose centre is within reach of it (a
    // node drawn as a dot), the last drawn first; -1 for none.
    int nodeAt(QPointF p, qreal reach) const;
    // The line nearest to p within reach; else, with labels, the edge whose weight's
    // label holds p; -1 for none.
    int edgeAt(QPointF p, qreal reach, bool labels) const;

private:
    struct Buckets {
        std::vector<uint32_t> first;  // per bucket, into items; one more at the end
        std::vector<uint32_t> items;
    };
    int bucketCol(qreal x) const;
    int bucketRow(qreal y) const;
    // The items of every bucket that a square of reach around p touches, each once.
    template <typename Visit>
    void near(const Buckets& buckets, QPointF p, qreal reach, Visit visit) const;
    static Buckets fill(std::size_t bucketCount,
                        const std::vector<std::pair<uint32_t, uint32_t>>& entries);

    const GraphDrawing& drawing_;
    QRectF area_;
    qreal cell_ = 1;
    int cols_ = 1;
    int rows_ = 1;
    qreal largestNode_ = 0;   // the largest half width or height of a node
    qreal largestLabel_ = 0;  // the same of a weight's label
    Buckets nodes_;
    Buckets edges_;
    Buckets labels_;
    mutable std::vector<uint32_t> seen_;  // per item, the query that saw it last
    mutable uint32_t query_ = 0;
};
