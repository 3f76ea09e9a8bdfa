/*
 * Prints a view with a footer line on one page, either on a given paint device or into PDF bytes
 * in memory. PdfPage only sets up an A4 writer and leaves the drawing to PrintPage, which calls
 * the view's painter and then adds the footer. AskPrinter uses the presenter held here, or the
 * real dialog while that is empty.
 */
#include "toolkit/ViewPrinting.h"

#include <QApplication>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <algorithm>
#include <utility>

namespace {

PrinterPresenter& presenter() {
    // Made empty on first use, so it exists however early a presenter is installed.
    static PrinterPresenter value;
    return value;
}

bool askReal(QPrinter& printer) {
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setWindowTitle(QStringLiteral("Drucken"));
    // Lies over an override cursor already set, such as a wait cursor, which the restore brings
    // back.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    return accepted;
}

// The counts are set in a fixed size of the page, whatever the device's resolution.
constexpr qreal kFooterPoints = 9;

}  // namespace

PrinterPresenter SetPrinterPresenter(PrinterPresenter next) {
    return std::exchange(presenter(), std::move(next));
}

bool AskPrinter(QPrinter& printer) {
    return presenter() ? presenter()(printer) : askReal(printer);
}

QRectF FittedInto(const QSizeF& size, const QRectF& area) {
    if (size.isEmpty() || area.isEmpty()) return QRectF(area.topLeft(), QSizeF(0, 0));
    // A 200 by 400 picture in a 300 by 300 area becomes 150 by 300 and starts 75 from the left.
    const QSizeF fitted = size.scaled(area.size(), Qt::KeepAspectRatio);
    return QRectF(area.left() + (area.width() - fitted.width()) / 2, area.top(), fitted.width(),
                  fitted.height());
}

bool PrintPage(QPagedPaintDevice& device, const ViewPainter& view, const QString& footer) {
    QPainter painter;
    if (!painter.begin(&device)) return false;
    const int dpi = device.logicalDpiY();
    const QRectF page = device.pageLayout().paintRectPixels(dpi);
    const QRectF area(0, 0, page.width(), page.height());
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(kFooterPoints);
    painter.setFont(font);
    // Measured for the device, not the screen: at 300 dpi, 9 points are 37.5 pixels.
    const QFontMetricsF metrics(font, &device);
    // Two line heights are kept free: the footer takes the lower, the upper is the gap.
    const qreal footerHeight = metrics.height() * 2;
    const QRectF viewArea = area.adjusted(0, 0, 0, -footerHeight);
    // Without the save and restore, the view's clip would cut off the footer, and its pen or font
    // could carry over.
    painter.save();
    painter.setClipRect(viewArea);
    view(painter, viewArea, dpi);
    painter.restore();
    painter.setPen(Qt::black);
    painter.drawText(
        QRectF(area.left(), area.bottom() - metrics.height(), area.width(), metrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
        metrics.elidedText(footer, Qt::ElideRight, area.width()));
    return painter.end();
}

QByteArray PdfPage(const ViewPainter& view, const QString& footer, const QString& title) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly)) return {};
    {
        // The block ends the writer's life while its buffer is still open.
        QPdfWriter pdf(&buffer);
        pdf.setTitle(title);
        pdf.setCreator(QStringLiteral("Kantrel"));
        pdf.setResolution(300);
        pdf.setPageSize(QPageSize(QPageSize::A4));
        pdf.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
        if (!PrintPage(pdf, view, footer)) return {};
    }
    buffer.close();
    return bytes;
}
