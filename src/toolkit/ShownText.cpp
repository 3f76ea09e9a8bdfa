#include "toolkit/ShownText.h"

QString ShownText(const QString& text, qsizetype maxLength) {
    if (text.size() <= maxLength) return text;
    qsizetype cut = maxLength;
    // Never half of a character outside the basic plane.
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    return text.left(cut) + u'…';
}

QString PlainToolTip(const QString& text) {
    return QStringLiteral("<p style='white-space:pre'>") + ShownText(text).toHtmlEscaped() +
           QStringLiteral("</p>");
}
