#pragma once

#include <QFuture>
#include <QImage>
#include <QPointF>
#include <QTransform>
#include <QWidget>
#include <functional>
#include <memory>

#include "drawing/DrawingPainter.h"

// Paints a drawing fitted into itself, zoomed by the wheel and moved by dragging
// as the user asks; a double click fits it in again. The picture is painted in the
// background on the worker pool, one at a time, the newest wanted next; until the
// one for the present size, zoom and position is ready, the last one shows, moved
// and scaled, so that panning and zooming repaint at once whatever the size of
// the drawing.
class DrawingCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DrawingCanvas(QWidget* parent = nullptr);
    // Waits for a picture being painted: painting text needs the application.
    ~DrawingCanvas() override;

    // The drawing to show, or none; fitted in unless the user zoomed or moved the
    // last one.
    void setDrawing(std::shared_ptr<const GraphDrawing> drawing);
    const std::shared_ptr<const GraphDrawing>& drawing() const { return drawing_; }
    // The edges drawn bold in the picture (not in what is saved).
    void setBold(std::shared_ptr<const BoldEdges> bold);
    const std::shared_ptr<const BoldEdges>& bold() const { return bold_; }

    bool rendering() const { return rendering_; }
    // From drawing points to the canvas's pixels.
    QTransform transform() const;
    // The pixels a point takes when the drawing is fitted in.
    qreal fitScale() const;

signals:
    // A click that was no drag, in drawing points.
    void clicked(QPointF drawingPoint);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void fit();
    void changed();
    void render();

    std::shared_ptr<const GraphDrawing> drawing_;
    std::shared_ptr<const BoldEdges> bold_;
    QFuture<QImage> painting_;
    QImage picture_;
    QTransform pictureTransform_;
    bool rendering_ = false;
    bool again_ = false;
    qreal zoom_ = 1;
    QPointF offset_;
    bool adjusted_ = false;
    QPointF pressed_;
    QPointF last_;
    bool dragging_ = false;
};
