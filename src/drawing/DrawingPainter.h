#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QSizeF>
#include <QTransform>
#include <set>
#include <utility>

#include "drawing/GraphLayout.h"

class QPainter;

// Edges (row node, column node, from 0) drawn bold, such as a path's.
using BoldEdges = std::set<std::pair<int, int>>;

// The one way the drawing is painted, for the screen, PNG, SVG and print alike.

// What is drawn at a zoom: a pure function of how many pixels a point of the
// drawing takes and of how many lines the graph has.
struct DrawingDetail {
    // Nodes as ellipses with an outline, else as dots of a few pixels.
    bool nodeShapes = true;
    bool nodeNames = true;
    bool weights = true;
    // Edges as their curves with arrowheads in the colours of the drawing, else
    // as thin translucent straight lines coloured by weight as in the overview.
    bool edgeCurves = true;
    // The opacity of the thin lines, 0 to 255: the more of them, the lighter.
    int lineAlpha = 255;

    bool operator==(const DrawingDetail&) const = default;
};
DrawingDetail DetailFor(qreal pixelsPerPoint, int edges);

// Below these on screen a text cannot be read, and a node is a dot; in pixels.
inline constexpr qreal kSmallestText = 5;
inline constexpr qreal kSmallestNode = 6;

// The scale that fits the drawing with its margin into a page or view of size
// units, never blowing a small graph up beyond one and a half times its size.
qreal FitScale(const GraphDrawing& drawing, QSizeF size);
// The drawing's bounds with its margin.
QRectF DrawingArea(const GraphDrawing& drawing);

// Paints what of the drawing lies in visible (drawing coordinates, points) with
// painter, whose transformation takes points to the device at pixelsPerPoint; the
// detail is DetailFor(pixelsPerPoint, ...). Lines are a pixel wide at least,
// whatever the zoom; the edges of bold, if given, three times as wide.
void PaintDrawing(QPainter& painter, const GraphDrawing& drawing, qreal pixelsPerPoint,
                  const QRectF& visible, const BoldEdges* bold = nullptr);

// The whole drawing with its margin on a page: painter's device, of size units
// (pixels, or points for a vector device), gets the drawing fitted and centred at
// at most `scale` units a point, on white. unitsPerPoint is the device's own
// resolution (a printer's units a point), which the detail is chosen by.
void PaintDrawingPage(QPainter& painter, const GraphDrawing& drawing, QSizeF size, qreal scale,
                      qreal unitsPerPoint = 1);

// What of the drawing shows in a view of size (logical pixels) through transform
// (from points to those pixels), in an image of ratio device pixels a logical
// one, on white; painted in bands on the worker pool.
QImage DrawingPicture(const GraphDrawing& drawing, const QTransform& transform, QSize size,
                      qreal ratio = 1, const BoldEdges* bold = nullptr);

// The drawing in an image, at scale pixels per point (less for a drawing that
// would take too many pixels), with its margin. Any thread may call it.
QImage DrawingImage(const GraphDrawing& drawing, qreal scale = 2);

// The drawing as an SVG document of the drawing's size in points, at the detail
// of detailScale pixels per point, e.g. as the view shows it fitted. Texts are
// written as character data, so names show literally whatever they contain.
QByteArray DrawingSvg(const GraphDrawing& drawing, qreal detailScale = 1);
