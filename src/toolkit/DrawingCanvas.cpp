/*
 * Shows a drawing through a stored picture: a change of drawing, bold edges, size, zoom or offset
 * ends in changed(), which repaints the old picture at once and has render() paint a new one on a
 * worker. The result comes back to the GUI thread, where it is stored with the transform it was
 * painted for. The flags rendering_ and again_ are touched on that thread only, so they need no
 * lock.
 */
#include "toolkit/DrawingCanvas.h"

#include <QApplication>
#include <QFutureWatcher>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>
#include <cmath>

#include "document/BackgroundTask.h"
#include "drawing/DrawingPainter.h"

DrawingCanvas::DrawingCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drawingCanvas"));
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setMinimumSize(200, 150);
    setMouseTracking(false);
}

DrawingCanvas::~DrawingCanvas() {
    if (rendering_) painting_.waitForFinished();
}

void DrawingCanvas::setDrawing(std::shared_ptr<const GraphDrawing> drawing) {
    drawing_ = std::move(drawing);
    if (!adjusted_) fit();
    changed();
}

qreal DrawingCanvas::fitScale() const {
    return drawing_ ? FitScale(*drawing_, QSizeF(size())) : 1;
}

QTransform DrawingCanvas::transform() const {
    if (!drawing_) return {};
    const QRectF area = DrawingArea(*drawing_);
    const qreal scale = fitScale() * zoom_;
    // The steps below apply to a point last one first: the middle of the drawing goes to the
    // origin, is scaled there, then goes to the middle of the widget plus the offset in pixels.
    // With width 400, no offset, scale 2 and a middle at x 50, the point x 60 lands at 220.
    QTransform t;
    t.translate(width() / 2.0 + offset_.x(), height() / 2.0 + offset_.y());
    t.scale(scale, scale);
    t.translate(-area.center().x(), -area.center().y());
    return t;
}

void DrawingCanvas::paintEvent(QPaintEvent*) {
    if (!drawing_ || picture_.isNull()) return;
    QPainter painter(this);
    if (pictureTransform_ != transform()) {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Undoes the old transform, then applies the present one: a pixel of the picture goes back
        // to its drawing point and from there to where that point belongs now.
        painter.setTransform(pictureTransform_.inverted() * transform());
    }
    painter.drawImage(QPointF(0, 0), picture_);
}

void DrawingCanvas::resizeEvent(QResizeEvent*) {
    changed();
}

void DrawingCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = event->position();
    last_ = pressed_;
    dragging_ = false;
}

void DrawingCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    if (!dragging_ &&
        (event->position() - pressed_).manhattanLength() < QApplication::startDragDistance())
        return;
    dragging_ = true;
    adjusted_ = true;
    // At the first step of a drag last_ is still the press point, so the way covered below the
    // threshold is made up for.
    offset_ += event->position() - last_;
    last_ = event->position();
    changed();
}

void DrawingCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (!dragging_ && drawing_) emit clicked(transform().inverted().map(event->position()));
    dragging_ = false;
}

void DrawingCanvas::mouseDoubleClickEvent(QMouseEvent*) {
    fit();
    changed();
}

void DrawingCanvas::wheelEvent(QWheelEvent* event) {
    if (!drawing_) return;
    // The point under the mouse stays where it is. A large drawing may be zoomed
    // in until its names are readable.
    const QPointF at = event->position();
    const QPointF fixed = transform().inverted().map(at);
    // The limit grows as the fit scale shrinks: at 0.01 the zoom may reach 200, which is 2 pixels
    // a point; at 1 it ends at 40.
    const qreal most = std::max(40.0, 2.0 / std::max(fitScale(), 1e-6));
    zoom_ = std::clamp(zoom_ * std::pow(1.0015, event->angleDelta().y()), 0.1, most);
    // fixed was taken with the old zoom. The offset is added in pixels after scaling, so the shift
    // can be taken back as it is: a point that went from x 300 to 320 lowers the offset by 20.
    offset_ += at - transform().map(fixed);
    adjusted_ = true;
    changed();
    event->accept();
}

void DrawingCanvas::fit() {
    zoom_ = 1;
    offset_ = {};
    adjusted_ = false;
}

void DrawingCanvas::setBold(std::shared_ptr<const BoldEdges> bold) {
    bold_ = std::move(bold);
    changed();
}

// A new picture is needed; one is painted at a time, the newest wanted next.
void DrawingCanvas::changed() {
    update();
    if (rendering_) {
        again_ = true;
        return;
    }
    render();
}

void DrawingCanvas::render() {
    // Cleared before the state is read, so that only changes made after this ask for another
    // round.
    again_ = false;
    std::shared_ptr<const GraphDrawing> drawing = drawing_;
    std::shared_ptr<const BoldEdges> bold = bold_;
    if (!drawing || width() <= 0 || height() <= 0) return;
    rendering_ = true;
    const QTransform t = transform();
    const QSize size = this->size();
    const qreal ratio = devicePixelRatioF();
    auto* watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, t] {
        // Without a result the last picture stays, but rendering_ must still be cleared below, or
        // no picture would ever be painted again.
        if (watcher->future().resultCount() > 0) {
            picture_ = watcher->result();
            pictureTransform_ = t;
        }
        watcher->deleteLater();
        rendering_ = false;
        update();
        if (again_) render();
    });
    painting_ = InBackground([drawing, bold, t, size, ratio] {
        return DrawingPicture(*drawing, t, size, ratio, bold.get());
    });
    watcher->setFuture(painting_);
}
