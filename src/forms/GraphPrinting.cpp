#include "forms/GraphPrinting.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QTabWidget>

#include "drawing/DrawingPainter.h"
#include "forms/GraphWindow.h"
#include "textfiles/LineWriter.h"
#include "toolkit/DrawingView.h"
#include "toolkit/FileDialog.h"
#include "toolkit/MessageBox.h"
#include "toolkit/PrintDialog.h"

namespace {

// One page: the view in front fitted into it above the footer. unitsPerPoint is the
// device's resolution in units a point, so that the drawing's detail follows its
// size on paper, as on screen.
void paintPage(QPainter& painter, QRectF page, qreal unitsPerPoint, GraphWindow& window) {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(9);
    painter.setFont(font);
    const qreal footerHeight = painter.fontMetrics().height() * 2.0;
    const QRectF area(page.topLeft(), QSizeF(page.width(), page.height() - footerHeight));
    QWidget* front = window.tabs()->currentWidget();
    painter.save();
    painter.translate(area.topLeft());
    DrawingView* drawingView = window.drawing();
    if (front == drawingView && drawingView->drawing()) {
        PaintDrawingPage(painter, *drawingView->drawing(), area.size(), 1e9, unitsPerPoint);
    } else {
        const qreal scale =
            std::min(area.width() / front->width(), area.height() / front->height());
        painter.translate((area.width() - front->width() * scale) / 2,
                          (area.height() - front->height() * scale) / 2);
        painter.scale(scale, scale);
        front->render(&painter, QPoint(), QRegion(), QWidget::DrawChildren);
    }
    painter.restore();
    painter.setPen(Qt::black);
    painter.drawText(QRectF(page.left(), area.bottom(), page.width(), footerHeight),
                     Qt::AlignCenter | Qt::TextSingleLine, window.statusText());
}

}  // namespace

void PrintGraphView(GraphWindow& window) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Graph"));
    if (!AskToPrint(printer)) return;
    QPainter painter;
    if (!painter.begin(&printer)) {
        ShowErrorBox(QStringLiteral("Der Drucker lässt sich nicht ansprechen."));
        return;
    }
    paintPage(painter, printer.pageLayout().paintRectPixels(printer.resolution()),
              printer.resolution() / 72.0, window);
}

void SaveGraphViewAsPdf(GraphWindow& window) {
    const std::optional<FileChoice> choice =
        AskFileName(FileDialogMode::Save, QStringLiteral("Graph speichern als PDF"), QString(),
                    {QStringLiteral("PDF-Dokumente (*.pdf)")});
    if (!choice || choice->path.isEmpty()) return;
    QString name = choice->path;
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".pdf");
    if (!MayReplaceFile(name)) return;
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(300);
        pdf.setTitle(QStringLiteral("Graph"));
        QPainter painter(&pdf);
        paintPage(painter, pdf.pageLayout().paintRectPixels(pdf.resolution()),
                  pdf.resolution() / 72.0, window);
    }
    try {
        LineWriter file(QFile::encodeName(name).toStdString());
        file.writeThrough(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        file.commit();
    } catch (const std::exception& error) {
        ShowErrorBox(QStringLiteral("Der Graph lässt sich nicht in \u201E%1\u201C speichern: %2")
                         .arg(QDir::toNativeSeparators(name), QString::fromUtf8(error.what())));
    }
}
