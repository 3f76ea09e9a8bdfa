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

bool FitsWhole(const QString& text, const QFontMetrics& metrics, int width) {
    return text.size() <= kMaxPaintedLength && metrics.horizontalAdvance(text) <= width;
}

void ShowCellToolTip(const QPoint& globalPos, const QString& text, bool shortened,
                     QWidget* widget) {
    if (shortened)
        QToolTip::showText(globalPos, PlainToolTip(text), widget);
    else
        QToolTip::hideText();
}
