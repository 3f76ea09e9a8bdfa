/*
 * Shortens a cell's text to the width it has, and shows the whole text as a tooltip only where it
 * did not fit.
 */
#include "toolkit/CellText.h"

#include <QFontMetrics>
#include <QToolTip>

#include "toolkit/ShownText.h"

QString FittedText(const QString& text, const QFontMetrics& metrics, int width) {
    const QString shown = ShownText(text, kMaxPaintedLength);
    return metrics.horizontalAdvance(shown) <= width
               ? shown
               : metrics.elidedText(shown, Qt::ElideRight, width);
}

void ShowCellToolTip(const QPoint& globalPos, const QString& text, const QFontMetrics& metrics,
                     int width, QWidget* widget) {
    // Length is tested first, so a text of 257 characters counts as cut without being measured.
    const bool whole = text.size() <= kMaxPaintedLength && metrics.horizontalAdvance(text) <= width;
    if (!whole)
        QToolTip::showText(globalPos, PlainToolTip(text), widget);
    else
        QToolTip::hideText();
}
