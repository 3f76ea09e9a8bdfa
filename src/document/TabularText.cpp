#include "document/TabularText.h"

#include <algorithm>

#include "document/GridCells.h"

namespace {

// Without a tab in the text, reading splits at semicolons: a single column quotes them.
bool needsQuotes(const QString& text, bool singleColumn) {
    return text.startsWith(u'"') || text.contains(u'\t') || text.contains(u'\n') ||
           text.contains(u'\r') || (singleColumn && text.contains(u';'));
}

void appendField(QString& out, const QString& text, bool singleColumn) {
    if (!needsQuotes(text, singleColumn)) {
        out += text;
        return;
    }
    out += u'"';
    for (const QChar c : text) {
        if (c == u'"') out += u'"';
        out += c;
    }
    out += u'"';
}

bool isLineBreak(QChar c) {
    return c == u'\n' || c == u'\r';
}

}  // namespace

std::optional<QString> RangeText(const GridCells& cells, const QRect& rect, qsizetype maxLength) {
    // Every cell ends in a tab or a line break: a range of more cells than maxLength
    // is refused before any text is built.
    if (qint64(rect.width()) * rect.height() > maxLength) return std::nullopt;
    if (std::optional<QString> fast; cells.fastRangeText(rect, maxLength, fast)) return fast;
    QString out;
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        for (int col = rect.left(); col <= rect.right(); ++col) {
            if (col > rect.left()) out += u'\t';
            appendField(out, cells.text(col, row), rect.width() == 1);
        }
        out += u'\n';
        if (out.size() > maxLength) return std::nullopt;
    }
    return out;
}

TabularText::TabularText(QStringView text)
    : text_(text), separator_(text.contains(u'\t') ? u'\t' : u';') {
    forEachField([this](int row, int col, QStringView) {
        rows_ = std::max(rows_, row + 1);
        cols_ = std::max(cols_, col + 1);
    });
}

void TabularText::forEachField(const FieldVisitor& visit) const {
    const qsizetype end = text_.size();
    qsizetype pos = 0;
    int row = 0;
    int col = 0;
    QString unquoted;
    while (pos < end) {
        QStringView field;
        qsizetype next = pos;
        if (text_[pos] == u'"') {
            // A quoted field runs to a quote that is not doubled, or to the end of
            // the text; what follows the closing quote up to the separator is kept.
            unquoted.clear();
            for (next = pos + 1; next < end; ++next) {
                if (text_[next] != u'"') {
                    unquoted += text_[next];
                } else if (next + 1 < end && text_[next + 1] == u'"') {
                    unquoted += u'"';
                    ++next;
                } else {
                    ++next;
                    break;
                }
            }
            while (next < end && text_[next] != separator_ && !isLineBreak(text_[next]))
                unquoted += text_[next++];
            field = unquoted;
        } else {
            while (next < end && text_[next] != separator_ && !isLineBreak(text_[next])) ++next;
            field = text_.sliced(pos, next - pos);
        }
        visit(row, col, field);

        if (next < end && text_[next] == separator_) {
            ++next;
            const bool lineEnds = next == end || isLineBreak(text_[next]);
            if (!lineEnds || separator_ == u'\t') {
                ++col;
                if (lineEnds) visit(row, col, {});
            }
        }
        if (next < end && isLineBreak(text_[next])) {
            if (text_[next] == u'\r' && next + 1 < end && text_[next + 1] == u'\n') ++next;
            ++next;
            ++row;
            col = 0;
        }
        pos = next;
    }
}
