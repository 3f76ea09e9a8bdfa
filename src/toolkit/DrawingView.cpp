/*
 * Keeps a drawing of the grid's graph in step with its cells. A change marks the view stale and
 * starts settle_; layOutNow() then hands a snapshot to runner_, whose signals end in showDrawing()
 * or showMessage(). These two set drawing_, the page shown, the save buttons and the canvas
 * together, so that they agree. Clicks come back from the canvas in drawing points and are turned
 * into node numbers. A save works on a worker with its own share of the drawing and reports back
 * on the GUI thread.
 */
#include "toolkit/DrawingView.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "document/BackgroundTask.h"
#include "document/Errors.h"
#include "document/IntegerCells.h"
#include "document/MatrixStatistics.h"
#include "drawing/DrawingHits.h"
#include "drawing/DrawingPainter.h"
#include "drawing/LargeLayout.h"
#include "drawing/LayoutRunner.h"
#include "textfiles/SafeFileWriter.h"
#include "toolkit/DrawingCanvas.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MessageBox.h"

namespace {

// The edits of a moment are laid out together; while a layout runs, a newer graph
// replaces it at most once a second.
constexpr int kSettleMs = 150;
constexpr int kRestartMs = 1000;
// A layout that takes longer than this shows that it runs, and "Abbrechen".
constexpr int kQuietMs = 500;

}  // namespace

DrawingView::DrawingView(IntegerCells& cells, QWidget* parent)
    : QWidget(parent), cells_(cells), runner_(new LayoutRunner(this)) {
    auto* force = new QRadioButton(QStringLiteral("Kräfte"), this);
    force->setObjectName(QStringLiteral("forceLayout"));
    force->setToolTip(
        QStringLiteral("Verbundene Knoten ziehen sich an, alle anderen stoßen sich ab"));
    // Must match the initial value of style_, as setting the button here tells setLayoutStyle()
    // nothing.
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

    // While a layout runs: a busy bar, as Graphviz tells nothing of its progress.
    progress_ = new QWidget(this);
    progress_->setObjectName(QStringLiteral("layoutProgress"));
    auto* bar = new QProgressBar(progress_);
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setMaximumHeight(12);
    auto* cancel = new QPushButton(QStringLiteral("Abbrechen"), progress_);
    cancel->setObjectName(QStringLiteral("cancelLayout"));
    connect(cancel, &QPushButton::clicked, this, &DrawingView::cancelLayout);
    auto* progressRow = new QHBoxLayout(progress_);
    progressRow->setContentsMargins(0, 0, 0, 0);
    progressRow->addWidget(new QLabel(QStringLiteral("Die Zeichnung wird angeordnet…"), progress_));
    progressRow->addWidget(bar, 1);
    progressRow->addWidget(cancel);
    progress_->hide();
    quiet_.setSingleShot(true);
    quiet_.setInterval(kQuietMs);
    // Asks the runner again, so that the bar cannot appear for a layout that is no longer running.
    connect(&quiet_, &QTimer::timeout, this, [this] { progress_->setVisible(runner_->busy()); });

    canvas_ = new DrawingCanvas(this);
    connect(canvas_, &DrawingCanvas::clicked, this, &DrawingView::clickedAt);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("drawingMessage"));
    message_->setAlignment(Qt::AlignCenter);
    message_->setWordWrap(true);
    // Plain text keeps error texts from being read as markup.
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
    layout->addWidget(progress_);
    layout->addWidget(pages_, 1);

    settle_.setSingleShot(true);
    settle_.setInterval(kSettleMs);
    connect(&settle_, &QTimer::timeout, this, &DrawingView::layOutNow);
    connect(runner_, &LayoutRunner::started, this, [this] { quiet_.start(); });
    connect(runner_, &LayoutRunner::ended, this, &DrawingView::layoutEnded);
    connect(runner_, &LayoutRunner::laidOut, this,
            [this](const GraphDrawing& drawing, LayoutStyle style) {
                // The bar is settled first, whatever comes of the result. A drawing in a style the
                // user has since left is dropped, as it would not match the chosen button.
                layoutEnded();
                if (style == style_) showDrawing(drawing);
            });
    connect(runner_, &LayoutRunner::failed, this, [this](const QString& text) {
        layoutEnded();
        showMessage(text);
    });
    connect(runner_, &LayoutRunner::timedOut, this, [this](LayoutStyle style) {
        layoutEnded();
        showMessage(TimedOutText(style));
    });

    // Brings page, buttons and canvas into their first common state, so it needs all of them
    // built. Observing starts last, since cellsChanged() uses the timer and the runner.
    showMessage(QStringLiteral("Die Zeichnung wird angeordnet…"));
    cells_.addObserver(this);
}

DrawingView::~DrawingView() {
    // First of all, so that no change of the cells reaches a view that is being taken down.
    cells_.removeObserver(this);
    // A layout of the command ends at once; a file being written is finished, as
    // painting it needs the application.
    runner_->cancel();
    // Waiting here runs no event loop, so the finished handlers of these saves are not called any
    // more: no error box appears and saved() is not emitted for them.
    for (QFuture<QString>& saving : savings_) saving.waitForFinished();
}

QString DrawingView::TimedOutText(LayoutStyle style) {
    const qint64 seconds = std::chrono::seconds(kLongestLayout).count();
    return style == LayoutStyle::Force
               ? QStringLiteral(
                     "Die Anordnung dauerte länger als %1 Sekunden und wurde abgebrochen. "
                     "Die Übersicht zeigt den Graphen ganz.")
                     .arg(seconds)
               : QStringLiteral(
                     "Die Anordnung dauerte länger als %1 Sekunden und wurde abgebrochen. "
                     "\u201EKräfte\u201C zeichnet den Graphen.")
                     .arg(seconds);
}

QWidget* DrawingView::canvas() const {
    return canvas_;
}

const GraphDrawing* DrawingView::drawing() const {
    return drawing_.get();
}

QString DrawingView::message() const {
    // The label keeps its last text while the canvas shows, so the page decides whether there is a
    // message.
    return pages_->currentWidget() == message_ ? message_->text() : QString();
}

bool DrawingView::rendering() const {
    return canvas_->rendering();
}

bool DrawingView::layoutPending() const {
    // A stale view counts only while visible: a hidden one starts no layout, and whoever waits for
    // this to turn false would wait until it is shown.
    return settle_.isActive() || runner_->busy() || (stale_ && isVisible());
}

bool DrawingView::progressShown() const {
    return progress_->isVisible();
}

void DrawingView::setLayoutTimeLimit(int milliseconds) {
    runner_->setTimeLimit(milliseconds);
}

QPointF DrawingView::canvasPointOf(QPointF drawingPoint) const {
    return canvas_->transform().map(drawingPoint);
}

void DrawingView::setLayoutStyle(LayoutStyle style) {
    if (style == style_) return;
    style_ = style;
    // Checking a button from code does not emit idClicked, so this does not come back here.
    styles_->button(int(style))->setChecked(true);
    stale_ = true;
    // A change of style is a single act and need not settle. A hidden view stays stale, and
    // showEvent() picks it up.
    if (isVisible()) layOutNow();
}

void DrawingView::cellsChanged(const CellsChange&) {
    stale_ = true;
    // A hidden view lays out when it shows again.
    if (!isVisible() || settle_.isActive()) return;
    const int64_t running = runner_->runningFor();
    // A layout running for 300 ms is left another 700, as max(150, 1000 - 300) is 700; one running
    // for 950 ms gets 150. With none running the wait is 150 as well.
    settle_.start(running > 0 ? int(std::max<int64_t>(kSettleMs, kRestartMs - running))
                              : kSettleMs);
}

void DrawingView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A wait of 0 lays out from the event loop, once the show event is over, instead of inside it.
    if (stale_ && !settle_.isActive()) settle_.start(0);
}

void DrawingView::layOutNow() {
    // setLayoutStyle() calls this directly while the timer may be running; left on, it would lay
    // out the same graph a second time.
    settle_.stop();
    stale_ = false;
    std::optional<GraphToDraw> snapshot = TakeGraphToDraw(cells_, LimitsFor(style_));
    if (snapshot) {
        runner_->request(std::move(*snapshot), style_);
        // An earlier drawing stays in view until the new one is ready; only a view without one
        // says that it is waiting.
        if (!drawing_) showMessage(QStringLiteral("Die Zeichnung wird angeordnet…"));
        return;
    }
    // Too large: a layout still running is of no use.
    runner_->cancel();
    layoutEnded();
    int64_t edges = 0;
    if (edgeCount_) {
        edges = edgeCount_();
    } else {
        MatrixStatistics statistics;
        statistics.rebuild(cells_);
        edges = statistics.counts().graphEdges();
    }
    // The count is cut off before it is narrowed to int: 3000000000 edges are given as 2147483647
    // instead of turning negative.
    showMessage(TooLargeText(style_, cells_.valueCols(), int(std::min<int64_t>(edges, INT32_MAX))));
}

void DrawingView::cancelLayout() {
    // stale_ stays false, so the cancelled layout is not started again by showing the view; it
    // takes a change of the cells or the style.
    runner_->cancel();
    layoutEnded();
    // The drawing before stays; without one the view says why there is none.
    if (!drawing_) showMessage(QStringLiteral("Die Anordnung wurde abgebrochen."));
}

void DrawingView::layoutEnded() {
    // By the time one layout ends, the runner may be busy with a newer graph; the bar then stays
    // for that one.
    if (runner_->busy()) return;
    quiet_.stop();
    progress_->hide();
}

void DrawingView::showDrawing(const GraphDrawing& drawing) {
    drawing_ = std::make_shared<const GraphDrawing>(drawing);
    // The hits were built for the drawing before, and their indexes would name the wrong nodes and
    // edges in this one. clickedAt() builds them anew.
    hits_.reset();
    pages_->setCurrentWidget(canvas_);
    savePng_->setEnabled(true);
    saveSvg_->setEnabled(true);
    canvas_->setDrawing(drawing_);
    emit drawingShown();
}

void DrawingView::showMessage(const QString& text) {
    // Lets go of this view's share only; a save still running holds its own and writes the drawing
    // it was given.
    drawing_.reset();
    hits_.reset();
    canvas_->setDrawing(nullptr);
    message_->setText(text);
    pages_->setCurrentWidget(message_);
    savePng_->setEnabled(false);
    saveSvg_->setEnabled(false);
    emit drawingShown();
}

void DrawingView::clickedAt(QPointF p) {
    if (!drawing_) return;
    // Built at the first click: most drawings are only looked at.
    if (!hits_) hits_ = std::make_unique<DrawingHits>(*drawing_);
    // The transform only moves and scales alike both ways, so m11 is the pixels a point takes. The
    // lower bound keeps the division below from running into zero.
    const qreal scale = std::max(canvas_->transform().m11(), 1e-6);
    // Five pixels on the screen at any zoom: 10 points at scale 0.5, 1 point at scale 5.
    const qreal reach = 5 / scale;
    const DrawingDetail detail = DetailFor(scale, int(drawing_->edges.size()));
    // A node drawn as a dot answers within the reach of its centre.
    const int node = hits_->nodeAt(p, detail.nodeShapes ? 0 : reach);
    // Nodes are asked before edges, so a click where an edge meets its node means the node.
    // Indexes count from 0, the numbers in the signals from 1.
    if (node >= 0) {
        emit nodeClicked(node + 1);
        return;
    }
    const int edge = hits_->edgeAt(p, reach, detail.weights);
    if (edge >= 0) {
        const DrawnEdge& drawn = drawing_->edges[std::size_t(edge)];
        emit edgeClicked(drawn.from + 1, drawn.to + 1);
    }
}

QImage DrawingView::image(const GraphDrawing& drawing, qreal scale) {
    return DrawingImage(drawing, scale);
}

void DrawingView::saveAsPng() {
    if (!drawing_) return;
    // The drawing is captured before the dialog opens, so a layout that ends while the user picks
    // a name does not change what is saved.
    save(QStringLiteral("Zeichnung speichern als PNG"), QStringLiteral("PNG-Bilder (*.png)"),
         QStringLiteral("png"), [drawing = drawing_]() -> QByteArray {
             const QImage picture = DrawingImage(*drawing);
             QByteArray bytes;
             QBuffer buffer(&bytes);
             buffer.open(QIODevice::WriteOnly);
             // A null picture has no pixels to write. The exception is caught in the task of
             // save(), which turns its text into the reason shown.
             if (picture.isNull() || !picture.save(&buffer, "PNG"))
                 throw std::runtime_error("Das Bild ist zu groß.");
             return bytes;
         });
}

void DrawingView::saveAsSvg() {
    if (!drawing_) return;
    // At the detail the view shows the whole drawing in.
    save(QStringLiteral("Zeichnung speichern als SVG"), QStringLiteral("SVG-Bilder (*.svg)"),
         QStringLiteral("svg"),
         [drawing = drawing_, scale = canvas_->fitScale()] { return DrawingSvg(*drawing, scale); });
}

void DrawingView::save(const QString& caption, const QString& filter, const QString& suffix,
                       std::function<QByteArray()> content) {
    const std::optional<FileChoice> choice =
        AskFileName(FileDialogMode::Save, caption, QString(), {filter});
    if (!choice || choice->path.isEmpty()) return;
    QString name = choice->path;
    // Added before asking about replacing, because the question must be about the file really
    // written: "plan" becomes "plan.png". A name such as "plan.v2" has a suffix already and is
    // kept.
    if (QFileInfo(name).suffix().isEmpty()) name += u'.' + suffix;
    if (!MayReplaceFile(name)) return;
    // Counted only after the last early return, so that each count is taken back by one finished
    // handler.
    ++saving_;
    // Painting a large drawing and compressing it takes longer than the window may
    // wait; the task has its own copy of the drawing.
    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher, name] {
        // The task returns a null string for success and a reason otherwise; a task that ended
        // without a result is reported as a failure too.
        const QString reason = watcher->future().resultCount() > 0
                                   ? watcher->result()
                                   : QStringLiteral("Fehler beim Schreiben");
        watcher->deleteLater();
        --saving_;
        // Drops the futures that are done, this one among them, so that the list does not grow
        // with each save.
        savings_.erase(std::remove_if(savings_.begin(), savings_.end(),
                                      [](const QFuture<QString>& f) { return f.isFinished(); }),
                       savings_.end());
        // Tests for null, not for empty: an exception without a text gives an empty string that is
        // still a failure.
        if (!reason.isNull())
            ShowErrorBox(
                QStringLiteral("Die Zeichnung lässt sich nicht in \u201E%1\u201C speichern: %2")
                    .arg(QDir::toNativeSeparators(name), reason));
        emit saved();
    });
    QFuture<QString> saving = InBackground([name, content = std::move(content)]() -> QString {
        try {
            // Painting happens inside the try and before the file is opened, so its failure is
            // reported like one of writing and leaves the file alone.
            const QByteArray bytes = content();
            // The program's one way of writing a file: it appears whole or not at
            // all, an old one keeps its owner, mode and links.
            SafeFileWriter file(QFile::encodeName(name).toStdString());
            file.writeThrough(std::string_view(bytes.constData(), std::size_t(bytes.size())));
            file.commit();
            return QString();
        } catch (const std::exception& error) {
            return QString::fromUtf8(error.what());
        }
    });
    // Kept so that the destructor can wait for it.
    savings_.push_back(saving);
    // Set after connecting, so that the end of even a very short task is not missed.
    watcher->setFuture(saving);
}

void DrawingView::setBoldEdges(const std::vector<std::pair<int, int>>& edges) {
    // Makes a new set instead of changing the old one, which a picture being painted may still be
    // reading on a worker.
    canvas_->setBold(std::make_shared<const BoldEdges>(edges.begin(), edges.end()));
}

std::vector<std::pair<int, int>> DrawingView::boldEdges() const {
    const std::shared_ptr<const BoldEdges>& bold = canvas_->bold();
    // Null until setBoldEdges() is first called, which reads as no bold edges. The pairs come in
    // the order of the set, not as they were passed.
    return bold ? std::vector<std::pair<int, int>>(bold->begin(), bold->end())
                : std::vector<std::pair<int, int>>{};
}
