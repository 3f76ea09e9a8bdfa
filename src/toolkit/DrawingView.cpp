#include "toolkit/DrawingView.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent/QtConcurrentRun>
#include <cmath>
#include <limits>

#include "document/IntegerCells.h"
#include "document/MatrixStatistics.h"
#include "drawing/DrawingSvg.h"
#include "drawing/LayoutRunner.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MessageBox.h"

namespace {

// The edits of a moment are laid out together.
constexpr int kSettleMs = 150;
// The largest image saved, in pixels each way and in all.
constexpr qreal kLargestImage = 16000;
constexpr qreal kMostPixels = 40e6;

QColor rgb(uint32_t value) {
    return QColor::fromRgb(QRgb(0xFF000000u | value));
}

QFont drawingFont(qreal size) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(int(size));
    return font;
}

QPainterPath pathOf(const DrawnEdge& edge) {
    QPainterPath path(edge.path.front());
    for (std::size_t i = 1; i + 2 < edge.path.size(); i += 3)
        path.cubicTo(edge.path[i], edge.path[i + 1], edge.path[i + 2]);
    return path;
}

QRectF labelRect(const QFontMetricsF& metrics, QPointF center, const QString& text) {
    const QSizeF size(metrics.horizontalAdvance(text) + 4, metrics.height());
    return QRectF(center - QPointF(size.width(), size.height()) / 2, size);
}

QRectF nodeRect(const DrawnNode& node) {
    return QRectF(node.center - QPointF(node.size.width(), node.size.height()) / 2, node.size);
}

// Texts smaller than this many pixels cannot be read, and are left out.
constexpr qreal kSmallestText = 5;

// The part visible of the drawing in its own coordinates (points), as on screen and
// in the PNG and, by the same rules, in the SVG; pixelsPerPoint is the painter's
// scale. Lines are a pixel wide at least, whatever the zoom.
void paintDrawing(QPainter& painter, const GraphDrawing& drawing, qreal pixelsPerPoint,
                  const QRectF& visible) {
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal lineWidth = std::max(1.0, pixelsPerPoint);
    const bool edgeTexts = EdgeFontSize * pixelsPerPoint >= kSmallestText;
    const QFont edgeFont = drawingFont(EdgeFontSize);
    const QFontMetricsF edgeMetrics(edgeFont);
    painter.setFont(edgeFont);
    // Lines first, then the weights over them all, then the nodes over everything.
    std::vector<const DrawnEdge*> labelled;
    for (const DrawnEdge& edge : drawing.edges) {
        const QPainterPath path = pathOf(edge);
        QRectF reach = path.controlPointRect();
        if (edge.arrow) reach |= QRectF(edge.arrowTip, QSizeF(0.1, 0.1));
        if (edgeTexts) reach |= QRectF(edge.labelCenter - QPointF(30, 10), QSizeF(60, 20));
        if (!reach.intersects(visible)) continue;
        const QColor color = rgb(EdgeColor(edge));
        QPen pen(color, lineWidth);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (edge.arrow) {
            const ArrowHead head = ArrowHeadOf(edge);
            painter.setPen(Qt::NoPen);
            painter.setBrush(color);
            painter.drawPolygon(head.data(), int(head.size()));
        }
        if (edgeTexts) labelled.push_back(&edge);
    }
    for (const DrawnEdge* edge : labelled) {
        // Over a light patch, so a line through the weight does not hide it.
        const QRectF rect = labelRect(edgeMetrics, edge->labelCenter, edge->label);
        painter.fillRect(rect, QColor(255, 255, 255, 200));
        painter.setPen(rgb(EdgeColor(*edge)));
        painter.drawText(rect, Qt::AlignCenter, edge->label);
    }
    const bool nodeTexts = NodeFontSize * pixelsPerPoint >= kSmallestText;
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
        if (!nodeTexts) continue;
        // Graphviz measured the name with its own font metrics; what does not fit
        // ends in "…".
        const QString shown =
            nodeMetrics.elidedText(node.label, Qt::ElideRight, node.size.width() - 8);
        painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, shown);
    }
}

qreal distanceToPath(const QPainterPath& path, QPointF p) {
    qreal best = std::numeric_limits<qreal>::max();
    for (const QPolygonF& polygon : path.toSubpathPolygons()) {
        for (qsizetype i = 1; i < polygon.size(); ++i) {
            const QPointF a = polygon[i - 1], b = polygon[i];
            const QPointF ab = b - a;
            const qreal length2 = QPointF::dotProduct(ab, ab);
            const qreal t =
                length2 > 0 ? std::clamp(QPointF::dotProduct(p - a, ab) / length2, 0.0, 1.0) : 0;
            const QPointF d = p - (a + t * ab);
            best = std::min(best, std::hypot(d.x(), d.y()));
        }
    }
    return best;
}

}  // namespace

// Paints the view's drawing fitted into itself, zoomed and moved as the user asks.
class DrawingCanvas : public QWidget {
public:
    explicit DrawingCanvas(DrawingView* view) : QWidget(view), view_(view) {
        setObjectName(QStringLiteral("drawingCanvas"));
        setAutoFillBackground(true);
        QPalette white = palette();
        white.setColor(QPalette::Window, Qt::white);
        setPalette(white);
        setMinimumSize(200, 150);
        setMouseTracking(false);
    }

    // Fits a new drawing in, unless the user zoomed or moved the last one.
    void drawingChanged() {
        if (!adjusted_) fit();
        changed();
    }

    bool rendering() const { return rendering_; }

    QTransform transform() const {
        const GraphDrawing* drawing = view_->drawing();
        if (!drawing) return {};
        const QRectF area =
            drawing->bounds.adjusted(-DrawingMargin, -DrawingMargin, DrawingMargin, DrawingMargin);
        // Small graphs are not blown up beyond one and a half times their size.
        const qreal fitScale =
            std::min({qreal(width()) / area.width(), qreal(height()) / area.height(), 1.5});
        const qreal scale = fitScale * zoom_;
        QTransform t;
        t.translate(width() / 2.0 + offset_.x(), height() / 2.0 + offset_.y());
        t.scale(scale, scale);
        t.translate(-area.center().x(), -area.center().y());
        return t;
    }

protected:
    // The picture comes from a worker; until the one for the present drawing, size,
    // zoom and position is ready, the last one shows, moved and scaled to fit.
    void paintEvent(QPaintEvent*) override {
        if (!view_->drawing() || picture_.isNull()) return;
        QPainter painter(this);
        if (pictureTransform_ != transform()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.setTransform(pictureTransform_.inverted() * transform());
        }
        painter.drawImage(QPointF(0, 0), picture_);
    }

    void resizeEvent(QResizeEvent*) override { changed(); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        pressed_ = event->position();
        last_ = pressed_;
        dragging_ = false;
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) return;
        if (!dragging_ &&
            (event->position() - pressed_).manhattanLength() < QApplication::startDragDistance())
            return;
        dragging_ = true;
        adjusted_ = true;
        offset_ += event->position() - last_;
        last_ = event->position();
        changed();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton) return;
        if (!dragging_ && view_->drawing())
            view_->clickedAt(transform().inverted().map(event->position()));
        dragging_ = false;
    }
    void mouseDoubleClickEvent(QMouseEvent*) override {
        fit();
        changed();
    }
    void wheelEvent(QWheelEvent* event) override {
        if (!view_->drawing()) return;
        // The point under the mouse stays where it is.
        const QPointF at = event->position();
        const QPointF fixed = transform().inverted().map(at);
        zoom_ = std::clamp(zoom_ * std::pow(1.0015, event->angleDelta().y()), 0.1, 40.0);
        offset_ += at - transform().map(fixed);
        adjusted_ = true;
        changed();
        event->accept();
    }

private:
    void fit() {
        zoom_ = 1;
        offset_ = {};
        adjusted_ = false;
    }

    // A new picture is needed; one is painted at a time, the newest wanted next.
    void changed() {
        update();
        if (rendering_) {
            again_ = true;
            return;
        }
        render();
    }

    void render() {
        again_ = false;
        std::shared_ptr<const GraphDrawing> drawing = view_->drawing_;
        if (!drawing || width() <= 0 || height() <= 0) return;
        rendering_ = true;
        const QTransform t = transform();
        const QSize size = this->size();
        const qreal ratio = devicePixelRatioF();
        auto* watcher = new QFutureWatcher<QImage>(this);
        connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, t] {
            picture_ = watcher->result();
            pictureTransform_ = t;
            watcher->deleteLater();
            rendering_ = false;
            update();
            if (again_) render();
        });
        watcher->setFuture(QtConcurrent::run([drawing, t, size, ratio] {
            QImage picture(size * ratio, QImage::Format_ARGB32_Premultiplied);
            picture.setDevicePixelRatio(ratio);
            picture.fill(Qt::white);
            QPainter painter(&picture);
            painter.setTransform(t);
            paintDrawing(painter, *drawing, t.m11(),
                         t.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(size))));
            return picture;
        }));
    }

    DrawingView* view_;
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

DrawingView::DrawingView(IntegerCells& cells, QWidget* parent)
    : QWidget(parent), cells_(cells), runner_(new LayoutRunner(this)) {
    auto* force = new QRadioButton(QStringLiteral("Kräfte"), this);
    force->setObjectName(QStringLiteral("forceLayout"));
    force->setToolTip(
        QStringLiteral("Verbundene Knoten ziehen sich an, alle anderen stoßen sich ab"));
    force->setChecked(true);
    auto* ranks = new QRadioButton(QStringLiteral("Hierarchisch"), this);
    ranks->setObjectName(QStringLiteral("hierarchicalLayout"));
    ranks->setToolTip(QStringLiteral("Die Kanten laufen möglichst von oben nach unten"));
    styles_ = new QButtonGroup(this);
    styles_->addButton(force, int(LayoutStyle::Force));
    styles_->addButton(ranks, int(LayoutStyle::Hierarchical));
    connect(styles_, &QButtonGroup::idClicked, this,
            [this](int id) { setLayoutStyle(LayoutStyle(id)); });

    savePng_ = new QPushButton(QStringLiteral("Speichern als PNG…"), this);
    savePng_->setObjectName(QStringLiteral("savePng"));
    connect(savePng_, &QPushButton::clicked, this, &DrawingView::saveAsPng);
    saveSvg_ = new QPushButton(QStringLiteral("Speichern als SVG…"), this);
    saveSvg_->setObjectName(QStringLiteral("saveSvg"));
    connect(saveSvg_, &QPushButton::clicked, this, &DrawingView::saveAsSvg);

    canvas_ = new DrawingCanvas(this);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("drawingMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    message_->setTextFormat(Qt::PlainText);
    message_->setMargin(16);
    pages_ = new QStackedWidget(this);
    pages_->addWidget(canvas_);
    pages_->addWidget(message_);

    auto* controls = new QHBoxLayout;
    controls->addWidget(new QLabel(QStringLiteral("Anordnung:"), this));
    controls->addWidget(force);
    controls->addWidget(ranks);
    controls->addStretch();
    controls->addWidget(savePng_);
    controls->addWidget(saveSvg_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addLayout(controls);
    layout->addWidget(pages_, 1);

    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &DrawingView::layOutNow);
    connect(runner_, &LayoutRunner::laidOut, this,
            [this](const GraphDrawing& drawing, LayoutStyle style) {
                if (style == style_) showDrawing(drawing);
            });
    connect(runner_, &LayoutRunner::failed, this, &DrawingView::showMessage);

    showMessage(QStringLiteral("Die Zeichnung wird angeordnet…"));
    cells_.addObserver(this);
}

DrawingView::~DrawingView() {
    cells_.removeObserver(this);
}

QWidget* DrawingView::canvas() const {
    return canvas_;
}

QString DrawingView::message() const {
    return pages_->currentWidget() == message_ ? message_->text() : QString();
}

bool DrawingView::rendering() const {
    return canvas_->rendering();
}

bool DrawingView::layoutPending() const {
    return settle_.isActive() || runner_->busy() || (stale_ && isVisible());
}

QPointF DrawingView::canvasPointOf(QPointF drawingPoint) const {
    return canvas_->transform().map(drawingPoint);
}

void DrawingView::setLayoutStyle(LayoutStyle style) {
    if (style == style_) return;
    style_ = style;
    styles_->button(int(style))->setChecked(true);
    stale_ = true;
    if (isVisible()) layOutNow();
}

void DrawingView::cellsChanged(const CellsChange&) {
    stale_ = true;
    // A hidden view lays out when it shows again.
    if (isVisible()) settle_.start();
}

void DrawingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (stale_ && !settle_.isActive()) settle_.start(0);
}

void DrawingView::layOutNow() {
    settle_.stop();
    stale_ = false;
    std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells_, LimitsFor(style_));
    if (snapshot) {
        runner_->request(std::move(*snapshot), style_);
        if (!drawing_) showMessage(QStringLiteral("Die Zeichnung wird angeordnet…"));
        return;
    }
    // Too large: a layout still running is of no use.
    runner_->cancel();
    drawing_.reset();
    int64_t edges = 0;
    if (edgeCount_) {
        edges = edgeCount_();
    } else {
        MatrixStatistics statistics;
        statistics.rebuild(cells_);
        edges = statistics.counts().graphEdges();
    }
    showMessage(TooLargeText(style_, cells_.valueCols(), int(std::min<int64_t>(edges, INT32_MAX))));
}

void DrawingView::showDrawing(const GraphDrawing& drawing) {
    drawing_ = std::make_shared<const GraphDrawing>(drawing);
    pages_->setCurrentWidget(canvas_);
    savePng_->setEnabled(true);
    saveSvg_->setEnabled(true);
    canvas_->drawingChanged();
    emit drawingShown();
}

void DrawingView::showMessage(const QString& text) {
    drawing_.reset();
    message_->setText(text);
    pages_->setCurrentWidget(message_);
    savePng_->setEnabled(false);
    saveSvg_->setEnabled(false);
    emit drawingShown();
}

void DrawingView::clickedAt(QPointF p) {
    const GraphDrawing& drawing = *drawing_;
    for (std::size_t i = drawing.nodes.size(); i-- > 0;) {
        const DrawnNode& node = drawing.nodes[i];
        const QPointF d = p - node.center;
        const qreal rx = node.size.width() / 2, ry = node.size.height() / 2;
        if (d.x() * d.x() / (rx * rx) + d.y() * d.y() / (ry * ry) <= 1) {
            emit nodeClicked(int(i) + 1);
            return;
        }
    }
    // The nearest line within a few pixels, else a weight's label.
    const qreal reach = 5 / std::max(canvas_->transform().m11(), 1e-6);
    const DrawnEdge* nearest = nullptr;
    qreal best = reach;
    for (const DrawnEdge& edge : drawing.edges) {
        QPainterPath path = pathOf(edge);
        if (edge.arrow) path.lineTo(edge.arrowTip);
        const qreal d = distanceToPath(path, p);
        if (d <= best) {
            best = d;
            nearest = &edge;
        }
    }
    const QFontMetricsF metrics(drawingFont(EdgeFontSize));
    for (std::size_t i = 0; i < drawing.edges.size() && !nearest; ++i)
        if (labelRect(metrics, drawing.edges[i].labelCenter, drawing.edges[i].label).contains(p))
            nearest = &drawing.edges[i];
    if (nearest) emit edgeClicked(nearest->from + 1, nearest->to + 1);
}

QImage DrawingView::image(const GraphDrawing& drawing, qreal scale) {
    const QRectF area =
        drawing.bounds.adjusted(-DrawingMargin, -DrawingMargin, DrawingMargin, DrawingMargin);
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
    paintDrawing(painter, drawing, scale, area);
    return picture;
}

void DrawingView::paint(QPainter& painter, const GraphDrawing& drawing, const QRectF& target) {
    const QRectF area =
        drawing.bounds.adjusted(-DrawingMargin, -DrawingMargin, DrawingMargin, DrawingMargin);
    if (area.isEmpty() || target.isEmpty()) return;
    const qreal scale = std::min(target.width() / area.width(), target.height() / area.height());
    painter.save();
    painter.translate(target.left() + (target.width() - area.width() * scale) / 2, target.top());
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    paintDrawing(painter, drawing, scale, area);
    painter.restore();
}

void DrawingView::saveAsPng() {
    if (!drawing_) return;
    save(QStringLiteral("Zeichnung speichern als PNG"), QStringLiteral("PNG-Bilder (*.png)"),
         QStringLiteral("png"), [drawing = drawing_](QIODevice& file) {
             const QImage picture = image(*drawing);
             return !picture.isNull() && picture.save(&file, "PNG");
         });
}

void DrawingView::saveAsSvg() {
    if (!drawing_) return;
    save(QStringLiteral("Zeichnung speichern als SVG"), QStringLiteral("SVG-Bilder (*.svg)"),
         QStringLiteral("svg"), [drawing = drawing_](QIODevice& file) {
             const QByteArray svg = DrawingSvg(*drawing);
             return file.write(svg) == svg.size();
         });
}

void DrawingView::save(const QString& caption, const QString& filter, const QString& suffix,
                       std::function<bool(QIODevice&)> write) {
    const std::optional<FileChoice> choice =
        AskFileName(FileDialogMode::Save, caption, QString(), {filter});
    if (!choice || choice->path.isEmpty()) return;
    QString name = choice->path;
    if (QFileInfo(name).suffix().isEmpty()) name += u'.' + suffix;
    if (!MayReplaceFile(name)) return;
    ++saving_;
    // Painting a large drawing and compressing it takes longer than the window may
    // wait; the worker has its own copy of the drawing.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, name] {
        const QString reason = watcher->result();
        watcher->deleteLater();
        --saving_;
        if (!reason.isNull())
            ShowErrorBox(
                QStringLiteral("Die Zeichnung lässt sich nicht in \u201E%1\u201C speichern: %2")
                    .arg(QDir::toNativeSeparators(name), reason));
        emit saved();
    });
    watcher->setFuture(QtConcurrent::run([name, write = std::move(write)]() -> QString {
        // The file appears whole or not at all; an old one stays until then.
        QSaveFile file(name);
        if (file.open(QIODevice::WriteOnly) && write(file) && file.commit()) return QString();
        const QString reason = file.errorString();
        file.cancelWriting();
        return reason.isEmpty() ? QStringLiteral("Fehler beim Schreiben") : reason;
    }));
}
