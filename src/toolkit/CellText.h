#pragma once

#include <QString>

class QFontMetrics;
class QPoint;
class QWidget;

// How the grid's cells and fixed cells draw their texts.

// Enough characters to fill any cell: a longer text is shortened before it is
// measured, so a name of megabytes paints as fast as a short one.
constexpr qsizetype kMaxPaintedLength = 256;

// text as it fits into width, with "…" where it had to be shortened.
QString FittedText(const QString& text, const QFontMetrics& metrics, int width);

// Shows the whole text of a cell whose room of width could only hold it shortened;
// hides the tooltip otherwise.
void ShowCellToolTip(const QPoint& globalPos, const QString& text, const QFontMetrics& metrics,
                     int width, QWidget* widget);
