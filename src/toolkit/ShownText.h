#pragma once

#include <QString>

// Cells and names may hold texts of any length (an imported name of 64 MB). What
// the screen draws, tooltips show and assistive technology reads is at most this
// many characters, then "…": a cell shows a few dozen, and a screen reader reading
// more would help nobody.
constexpr qsizetype kMaxShownLength = 4096;

QString ShownText(const QString& text, qsizetype maxLength = kMaxShownLength);

// A tooltip that shows text literally: markup in it is not rendered, line breaks
// and blanks are kept.
QString PlainToolTip(const QString& text);
