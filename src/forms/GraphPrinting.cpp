/*
 * Prints the tab in front of the graph window on one page, or saves that page as a PDF file.
 * AddPrintCommands creates the two actions and their buttons; each action runs its function
 * through RunCommand. Both functions take their picture from frontView, which picks a painter for
 * the current tab, and hand it to PrintPage or PdfPage along with the footer, so paper and PDF
 * show the same content. The painters get the area and the resolution when they are called, and
 * errors leave as exceptions.
 */
#include "forms/GraphPrinting.h"

#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPrinter>
#include <QPushButton>
#include <QTabWidget>
#include <algorithm>

#include "document/Errors.h"
#include "document/IntegerCells.h"
#include "drawing/DrawingPainter.h"
#include "forms/GraphWindow.h"
#include "textfiles/SafeFileWriter.h"
#include "toolkit/Command.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"
#include "toolkit/OverviewView.h"
#include "toolkit/StringGrid.h"
#include "toolkit/ViewPrinting.h"

namespace {

// The overview's blocks need be no finer than a printer prints dots.
constexpr int kOverviewDpi = 300;

// Applied to all four sides of the printer's page; the PDF path sets no margin here.
constexpr qreal kPageMarginMm = 15;

// Draws the matrix as a square image that is computed afresh for the page, not copied from the
// screen.
void paintOverview(QPainter& painter, const QRectF& area, int dpi, const IntegerCells& cells,
                   uint32_t largest, OverviewView::ColorBy colorBy) {
    const qreal side = std::min(area.width(), area.height());
    // Above 300 dpi the image is made coarser than the dots: a side of 9000 dots at 1200 dpi gives
    // 9000 * 0.25 = 2250 pixels. At or below 300 dpi the factor stays 1, one pixel per dot. The
    // lower bound keeps a tiny area from asking for an image of size 0.
    const int pixels = std::max(1, int(side * std::min(1.0, qreal(kOverviewDpi) / dpi)));
    const QImage picture = OverviewView::image(cells, QSize(pixels, pixels), largest, colorBy);
    if (picture.isNull()) throw EOutOfMemory("Zu wenig Arbeitsspeicher für die Übersicht");
    const QRectF target = FittedInto(picture.size(), area);
    // A block stays a sharp square of its own colour, however large it is printed:
    // neither smoothed nor, in a PDF, compressed as a photo would be.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(target, picture);
    // Width 0 is a cosmetic pen, one dot thick whatever the scale.
    painter.setPen(QPen(Qt::gray, 0));
    painter.drawRect(target);
}

// The drawing fitted into area, its detail chosen by its size on paper as on screen.
void paintDrawing(QPainter& painter, const QRectF& area, int dpi, const GraphDrawing& drawing) {
    painter.save();
    // PaintDrawingPage is given a size but no position, so the origin moves to the corner of area
    // first; restore() gives the caller its coordinates back.
    painter.translate(area.topLeft());
    PaintDrawingPage(painter, drawing, area.size(), 1e9, dpi / 72.0);
    painter.restore();
}

void paintText(QPainter& painter, const QRectF& area, const QString& text) {
    painter.setPen(Qt::black);
    painter.drawText(area, Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, text);
}

// Any other view as its widget paints itself, scaled to the page.
void paintWidget(QPainter& painter, const QRectF& area, QWidget* widget) {
    // The widget paints in its own coordinates, and the painter maps them to the page: 800 units
    // across a target of 4000 are scaled by 5. The translation has to come before the scaling, or
    // the offset would be enlarged too.
    const QRectF target = FittedInto(widget->size(), area);
    if (target.isEmpty()) return;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / widget->width(), target.height() / widget->height());
    // DrawChildren without DrawWindowBackground leaves out the window's background, which would
    // otherwise be painted over the paper.
    widget->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    painter.restore();
}

// What the page shows of the view in front.
ViewPainter frontView(const GraphWindow& window, const StringGrid& grid) {
    // The overview and the drawing have painters of their own that use the resolution of the page;
    // any other tab falls through to paintWidget. The functions returned hold pointers to the
    // window's views or the grid's cells, so they must be called while those live, as both callers
    // do at once.
    QWidget* front = window.tabs()->currentWidget();
    if (front == window.overview()) {
        const IntegerCells* cells = &grid.integerCells();
        const uint32_t largest = window.statistics().largestMagnitude();
        const OverviewView::ColorBy colorBy = window.overview()->colorBy();
        return [cells, largest, colorBy](QPainter& painter, const QRectF& area, int dpi) {
            paintOverview(painter, area, dpi, *cells, largest, colorBy);
        };
    }
    if (front == window.drawing()) {
        const DrawingView* view = window.drawing();
        // The drawing is looked up when the page is painted. While there is none, the view's
        // message is printed in its place.
        return [view](QPainter& painter, const QRectF& area, int dpi) {
            if (const GraphDrawing* drawing = view->drawing())
                paintDrawing(painter, area, dpi, *drawing);
            else
                paintText(painter, area, view->message());
        };
    }
    return
        [front](QPainter& painter, const QRectF& area, int) { paintWidget(painter, area, front); };
}

QString footerOf(const GraphWindow& window) {
    return window.statusText();
}

// Serves as the name of the print job and as the title of the PDF, for example "Graph – Analyse".
QString titleOf(const GraphWindow& window) {
    return QStringLiteral("Graph \u2013 ") + window.tabs()->tabText(window.tabs()->currentIndex());
}

void printFrontView(const GraphWindow& window, const StringGrid& grid) {
    if (!window.isVisible()) return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(titleOf(window));
    printer.setPageMargins(QMarginsF(kPageMarginMm, kPageMarginMm, kPageMarginMm, kPageMarginMm),
                           QPageLayout::Millimeter);
    // A declined dialog ends the command without an error. The painter is chosen only afterwards,
    // from the tab in front at that moment.
    if (!AskPrinter(printer)) return;
    if (!PrintPage(printer, frontView(window, grid), footerOf(window)))
        throw KantrelError("Der Drucker lässt sich nicht ansprechen");
}

void saveFrontViewAsPdf(const GraphWindow& window, const StringGrid& grid) {
    if (!window.isVisible()) return;
    const std::optional<FileChoice> choice =
        AskFileName(FileDialogMode::Save, QStringLiteral("Speichern als PDF"), QString(),
                    {QStringLiteral("PDF-Dokumente (*.pdf)")});
    if (!choice || choice->path.isEmpty()) return;
    QString path = choice->path;
    // The ending is added before MayReplaceFile asks, so that the question concerns the file
    // really written. "graph" becomes "graph.pdf", while "graph.v2" has a suffix already and
    // stays.
    if (QFileInfo(path).suffix().isEmpty()) path += QStringLiteral(".pdf");
    if (!MayReplaceFile(path)) return;
    // The whole document is built in memory before the file is touched; if that fails, the writer
    // is never created.
    const QByteArray pdf = PdfPage(frontView(window, grid), footerOf(window), titleOf(window));
    if (pdf.isEmpty()) throw KantrelError("Das PDF-Dokument lässt sich nicht erzeugen");
    SafeFileWriter file(QFile::encodeName(path).toStdString());
    file.writeThrough(std::string_view(pdf.constData(), std::size_t(pdf.size())));
    // Reached only when the write did not throw.
    file.commit();
}

}  // namespace

// Both actions belong to the window and are added to it, which lets Ctrl+P work without a menu.
// The handlers keep references to window and grid, so the grid must exist for as long as an action
// can be triggered. The caller receives the row of buttons, a child of the window, to place in a
// layout.
QWidget* AddPrintCommands(GraphWindow& window, StringGrid& grid) {
    auto* print = new QAction(QStringLiteral("Drucken\u2026"), &window);
    print->setObjectName(QStringLiteral("Print"));
    print->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    QObject::connect(print, &QAction::triggered, &window,
                     [&window, &grid] { RunCommand([&] { printFrontView(window, grid); }); });
    window.addAction(print);
    auto* pdf = new QAction(QStringLiteral("Speichern als PDF\u2026"), &window);
    pdf->setObjectName(QStringLiteral("SavePdf"));
    QObject::connect(pdf, &QAction::triggered, &window,
                     [&window, &grid] { RunCommand([&] { saveFrontViewAsPdf(window, grid); }); });
    window.addAction(pdf);

    auto* row = new QWidget(&window);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (QAction* action : {print, pdf}) {
        auto* button = new QPushButton(action->text(), row);
        button->setObjectName(action->objectName() + QStringLiteral("Button"));
        // A button only triggers its action, so a click and the shortcut take the same path. The
        // object names become "PrintButton" and "SavePdfButton".
        QObject::connect(button, &QPushButton::clicked, action, &QAction::trigger);
        layout->addWidget(button);
    }
    return row;
}
