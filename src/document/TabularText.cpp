#include "TabularText.h"

#include <algorithm>

#include "GridCells.h"

namespace {

bool needsQuotes(const QString& text) {
    return text.startsWith(u'"') || text.contains(u'\t') || text.contains(u'\n') ||
           text.contains(u'\r');
}

void appendField(QString& out, const QString& text) {
    if (!needsQuotes(text)) {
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
    QString out;
    for (int row = rect.top(); row <= rect.bottom(); ++row) {
        for (int col = rect.left(); col <= rect.right(); ++col) {
            if (col > rect.left()) out += u'\t';
            appendField(out, cells.text(col, row));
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
        bool quoted = false;
        if (text_[pos] == u'"') {
            // A quoted field runs to a quote that is not doubled; without one, the
            // quote is taken as a plain character.
            unquoted.clear();
            qsizetype i = pos + 1;
            for (; i < end; ++i) {
                if (text_[i] != u'"') {
                    unquoted += text_[i];
                } else if (i + 1 < end && text_[i + 1] == u'"') {
                    unquoted += u'"';
                    ++i;
                } else {
                    break;
                }
            }
            if (i < end) {
                quoted = true;
                next = i + 1;
                while (next < end && text_[next] != separator_ && !isLineBreak(text_[next]))
                    unquoted += text_[next++];
                field = unquoted;
            }
        }
        if (!quoted) {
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
