#include "drawing/DrawingPainter.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>
#include <map>

#include "document/MatrixOverview.h"
#include "document/WorkerPool.h"

namespace {

// The largest image, in pixels each way and in all.
constexpr qreal kLargestImage = 16000;
constexpr qreal kMostPixels = 40e6;
// Graphviz makes a node half an inch high.
constexpr qreal kNodeHeight = 36;
// A node shown as a dot, in pixels across.
constexpr qreal kDotPixels = 3;

QColor rgb(uint32_t value) {
    return QColor::fromRgb(QRgb(0xFF000000u | value));
}

QFont drawingFont(qreal size) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(size));
    return font;
}

// No control characters: SVG admits none, not even as references, and a screen
// shows them as boxes.
QString shownText(const QString& text) {
    QString clean = text;
    for (QChar& ch : clean)
        if (ch.unicode() < 0x20) ch = QChar(0xFFFD);
    return clean;
}

QPainterPath pathOf(const DrawnEdge& edge) {
    QPainterPath path(edge.path.front());
    for (std::size_t i = 1; i + 2 < edge.path.size(); i += 3)
        path.cubicTo(edge.path[i], edge.path[i + 1], edge.path[i + 2]);
    return path;
}

QRectF reachOf(const DrawnEdge& edge) {
    qreal left = edge.path.front().x(), right = left, top = edge.path.front().y(), bottom = top;
    auto take = [&](QPointF p) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    };
    for (const QPointF& p : edge.path) take(p);
    if (edge.arrow) take(edge.arrowTip);
    return QRectF(QPointF(left, top), QPointF(right, bottom)).adjusted(-1, -1, 1, 1);
}

QRectF labelRect(const QFontMetricsF& metrics, QPointF center, const QString& text) {
    const QSizeF size(metrics.horizontalAdvance(text) + 4, metrics.height());
    return QRectF(center - QPointF(size.width(), size.height()) / 2, size);
}

QRectF nodeRect(const DrawnNode& node) {
    return QRectF(node.center - QPointF(node.size.width(), node.size.height()) / 2, node.size);
}

// Far out: dots and thin translucent lines, by colour. A vector device gets one
// path per colour, its points rounded to whole points (far less than a pixel
// here), which keeps an SVG of 10^5 lines small; a raster device gets the lines
// as they are, which it draws many times faster than one path of them all.
// Whether edge is one of bold; a line without arrowheads stands for both directions.
bool isBold(const BoldEdges* bold, const DrawnEdge& edge) {
    return bold && (bold->count({edge.from, edge.to}) ||
                    (!edge.arrow && bold->count({edge.to, edge.from})));
}

void paintOverview(QPainter& painter, const GraphDrawing& drawing, const DrawingDetail& detail,
                   qreal pixelsPerPoint, const QRectF& visible, const BoldEdges* bold) {
    painter.setRenderHint(QPainter::Antialiasing);
    const QPaintEngine* engine = painter.paintEngine();
    const bool vector =
        engine && (engine->type() == QPaintEngine::SVG || engine->type() == QPaintEngine::Pdf);
    std::map<uint32_t, std::vector<QLineF>> lines, boldLines;
    for (const DrawnEdge& edge : drawing.edges) {
        const QPointF a = drawing.nodes[std::size_t(edge.from)].center;
        const QPointF b = drawing.nodes[std::size_t(edge.to)].center;
        if (edge.from == edge.to ||
            !QRectF(a, b).normalized().adjusted(-1, -1, 1, 1).intersects(visible))
            continue;
        MatrixOverview::Block block;
        block.strongest = edge.weight;
        block.nonZero = 1;
        const uint32_t argb = MatrixOverview::color(block, drawing.largestMagnitude);
        if (isBold(bold, edge))
            boldLines[argb].emplace_back(a, b);
        else
            lines[argb].emplace_back(a, b);
    }
    for (const auto& [argb, group] : lines) {
        QColor color = QColor::fromRgba(QRgb(argb));
        color.setAlpha(detail.lineAlpha);
        QPen pen(color, 1);
        pen.setCosmetic(true);
        if (vector) {
            QPainterPath path;
            for (const QLineF& line : group) {
                path.moveTo(std::round(line.x1()), std::round(line.y1()));
                path.lineTo(std::round(line.x2()), std::round(line.y2()));
            }
            painter.strokePath(path, pen);
        } else {
            // Aliased: a line of a pixel's width loses nothing by it, and is drawn
            // some ten times faster.
            painter.setRenderHint(QPainter::Antialiasing, false);
            painter.setPen(pen);
            painter.drawLines(group.data(), int(group.size()));
        }
    }
    // Bold lines opaque and over the others, so that a path stands out of them all.
    for (const auto& [argb, group] : boldLines) {
        QPen pen(QColor::fromRgba(QRgb(argb)), 3);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLines(group.data(), int(group.size()));
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal radius = kDotPixels / 2 / pixelsPerPoint;
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x40, 0x40, 0x40));
    for (const DrawnNode& node : drawing.nodes) {
        const QPointF c = vector ? QPointF(std::round(node.center.x()), std::round(node.center.y()))
                                 : node.center;
        if (!visible.adjusted(-radius, -radius, radius, radius).contains(c)) continue;
        painter.drawEllipse(c, radius, radius);
    }
}

}  // namespace

DrawingDetail DetailFor(qreal pixelsPerPoint, int edges) {
    DrawingDetail detail;
    detail.nodeShapes = kNodeHeight * pixelsPerPoint >= kSmallestNode;
    detail.edgeCurves = detail.nodeShapes;
    detail.nodeNames = detail.nodeShapes && NodeFontSize * pixelsPerPoint >= kSmallestText;
    detail.weights = detail.nodeShapes && EdgeFontSize * pixelsPerPoint >= kSmallestText;
    // Many thin lines over each other still show where they are dense.
    detail.lineAlpha = detail.edgeCurves ? 255 : edges <= 2000 ? 160 : edges <= 20000 ? 96 : 56;
    return detail;
}

QRectF DrawingArea(const GraphDrawing& drawing) {
    return drawing.bounds.adjusted(-DrawingMargin, -DrawingMargin, DrawingMargin, DrawingMargin);
}

qreal FitScale(const GraphDrawing& drawing, QSizeF size) {
    const QRectF area = DrawingArea(drawing);
    return std::min({size.width() / area.width(), size.height() / area.height(), 1.5});
}

void PaintDrawing(QPainter& painter, const GraphDrawing& drawing, qreal pixelsPerPoint,
                  const QRectF& visible, const BoldEdges* bold) {
    const DrawingDetail detail = DetailFor(pixelsPerPoint, int(drawing.edges.size()));
    if (!detail.edgeCurves) {
        paintOverview(painter, drawing, detail, pixelsPerPoint, visible, bold);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineWidth = std::max(1.0, pixelsPerPoint);
    const QFont edgeFont = drawingFont(EdgeFontSize);
    const QFontMetricsF edgeMetrics(edgeFont);
    painter.setFont(edgeFont);
    // Lines first, then the weights over them all, then the nodes over everything.
    std::vector<const DrawnEdge*> labelled;
    for (const DrawnEdge& edge : drawing.edges) {
        QRectF reach = reachOf(edge);
        if (detail.weights) reach |= QRectF(edge.labelCenter - QPointF(30, 10), QSizeF(60, 20));
        if (!reach.intersects(visible)) continue;
        const QColor color = rgb(EdgeColor(edge));
        QPen pen(color, isBold(bold, edge) ? 3 * lineWidth : lineWidth);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(pathOf(edge));
        if (edge.arrow) {
            const ArrowHead head = ArrowHeadOf(edge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(head.data(), int(head.size()));
        }
        if (detail.weights) labelled.push_back(&edge);
    }
    for (const DrawnEdge* edge : labelled) {
        // Over a light patch, so a line through the weight does not hide it.
        const QRectF rect = labelRect(edgeMetrics, edge->labelCenter, edge->label);
        if (!rect.intersects(visible)) continue;
        painter.fillRect(rect, QColor(255, 255, 255, 200));
        painter.setPen(rgb(EdgeColor(*edge)));
        painter.drawText(rect, Qt::AlignCenter, edge->label);
    }
    const QFont nodeFont = drawingFont(NodeFontSize);
    const QFontMetricsF nodeMetrics(nodeFont);
    painter.setFont(nodeFont);
    QPen outline(Qt::black, lineWidth);
    outline.setCosmetic(true);
    for (const DrawnNode& node : drawing.nodes) {
        const QRectF rect = nodeRect(node);
        if (!rect.intersects(visible)) continue;
        painter.setPen(outline);
        painter.setBrush(rgb(NodeFill));
        painter.drawEllipse(rect);
        if (!detail.nodeNames) continue;
        // Graphviz measured the name with its own font metrics; what does not fit
        // ends in "…".
        const QString shown =
            nodeMetrics.elidedText(shownText(node.label), Qt::ElideRight, node.size.width() - 8);
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

void PaintDrawingPage(QPainter& painter, const GraphDrawing& drawing, QSizeF size, qreal scale,
                      qreal unitsPerPoint) {
    const QRectF area = DrawingArea(drawing);
    scale = std::min({scale, size.width() / area.width(), size.height() / area.height()});
    painter.fillRect(QRectF(QPointF(0, 0), size), Qt::white);
    painter.save();
    painter.translate(size.width() / 2, size.height() / 2);
    painter.scale(scale, scale);
    painter.translate(-area.center());
    PaintDrawing(painter, drawing, scale / unitsPerPoint, area);
    painter.restore();
}

QImage DrawingPicture(const GraphDrawing& drawing, const QTransform& transform, QSize size,
                      qreal ratio, const BoldEdges* bold) {
    QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) return picture;
    picture.fill(Qt::white);
    // In bands across the picture on the worker pool, each band's painter clipped
    // to its own rows: a drawing of 10^5 lines takes a second on one core.
    const int height = picture.height();
    const int bands = std::clamp(height / 64, 1, WorkerPool::WorkerCount());
    uchar* bits = picture.bits();
    const qsizetype stride = picture.bytesPerLine();
    WorkerPool::ForEach(std::size_t(bands), [&](std::size_t band) {
        const int top = int(std::size_t(height) * band / std::size_t(bands));
        const int bottom = int(std::size_t(height) * (band + 1) / std::size_t(bands));
        QImage part(bits + qsizetype(top) * stride, picture.width(), bottom - top, stride,
                    picture.format());
        QPainter painter(&part);
        QTransform t = transform * QTransform::fromScale(ratio, ratio);
        t *= QTransform::fromTranslate(0, -top);
        painter.setTransform(t);
        const QRectF rows(0, top, picture.width(), bottom - top);
        const QRectF visible =
            (transform * QTransform::fromScale(ratio, ratio)).inverted().mapRect(rows);
        PaintDrawing(painter, drawing, transform.m11() * ratio, visible, bold);
    });
    picture.setDevicePixelRatio(ratio);
    return picture;
}

QImage DrawingImage(const GraphDrawing& drawing, qreal scale) {
    const QRectF area = DrawingArea(drawing);
    scale = std::min({scale, kLargestImage / area.width(), kLargestImage / area.height(),
                      std::sqrt(kMostPixels / (area.width() * area.height()))});
    QImage picture(
        QSize(int(std::ceil(area.width() * scale)), int(std::ceil(area.height() * scale))),
        QImage::Format_RGB32);
    if (picture.isNull()) return picture;
    picture.fill(Qt::white);
    QPainter painter(&picture);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    PaintDrawing(painter, drawing, scale, area);
    return picture;
}

QByteArray DrawingSvg(const GraphDrawing& drawing, qreal detailScale) {
    const QRectF area = DrawingArea(drawing);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    // One unit a point.
    svg.setResolution(72);
    svg.setSize(QSize(int(std::ceil(area.width())), int(std::ceil(area.height()))));
    svg.setViewBox(QRectF(QPointF(0, 0), area.size()));
    svg.setTitle(QStringLiteral("Zeichnung"));
    {
        QPainter painter(&svg);
        painter.fillRect(QRectF(QPointF(0, 0), area.size()), Qt::white);
        painter.translate(-area.topLeft());
        PaintDrawing(painter, drawing, detailScale, area);
    }
    return buffer.data();
}
