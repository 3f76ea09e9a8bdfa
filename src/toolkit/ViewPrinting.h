#pragma once

#include <QByteArray>
#include <QRectF>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

// A view of the graph printed on one page: the view fitted to the page, a line of
// text (the graph's counts) below it. Printing goes through a replaceable seam, as
// every box does, so that tests answer the print dialog.

// Paints the view into area (device pixels) of a page printed at dpi dots per inch.
using ViewPainter = std::function<void(QPainter& painter, const QRectF& area, int dpi)>;

// What shows the print dialog for printer and returns whether the user chose to
// print; "Abbrechen" returns false. Tests install one that sets the printer up
// instead, e.g. to write a PDF file.
using PrinterPresenter = std::function<bool(QPrinter& printer)>;

// Installs presenter and returns the one before; an empty presenter restores Qt's
// print dialog.
PrinterPresenter SetPrinterPresenter(PrinterPresenter presenter);

// Asks for a printer through the seam.
bool AskPrinter(QPrinter& printer);

// Paints one page on device: the view within the page's margins, footer in one
// line under it. False when the device cannot be painted on.
bool PrintPage(QPagedPaintDevice& device, const ViewPainter& view, const QString& footer);

// The same page as a PDF document titled title; empty when it cannot be made.
QByteArray PdfPage(const ViewPainter& view, const QString& footer, const QString& title);

// Where a picture of size fits into area as large as it goes, keeping its shape,
// centred at the top.
QRectF FittedInto(const QSizeF& size, const QRectF& area);
