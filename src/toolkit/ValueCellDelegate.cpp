/*
 * Draws grid cells by one of two routes and supplies their tool tips. Marked, selected, focused
 * and edited cells go to QStyledItemDelegate; paint draws the others itself as one line of fitted
 * text. Both paint and helpEvent take the text's width from textRectOf, so the tool tip is given
 * the width the text was painted in.
 */
#include "toolkit/ValueCellDelegate.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QHelpEvent>
#include <QLineEdit>
#include <QPainter>
#include <limits>

#include "toolkit/CellText.h"

namespace {

QRect textRectOf(const QStyleOptionViewItem& option) {
    // An option without a widget falls back to the application's style. The extra pixel matches
    // the margin Qt's own styles keep beside item text, so text stays put when a cell changes
    // route.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 1;
    return option.rect.adjusted(margin, 0, -margin, 0);
}

}  // namespace

void ValueCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
    // Testing isMarked first matters, as calling an empty std::function throws.
    if (!(option.state & QStyle::State_Selected) && isMarked && isMarked(index)) {
        QStyleOptionViewItem marked(option);
        marked.state |= QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, marked, index);
        return;
    }
    if (option.state & (QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_Editing)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) return;
    const QRect textRect = textRectOf(option);
    const QString shown = FittedText(text, option.fontMetrics, textRect.width());
    QPalette::ColorGroup group = QPalette::Normal;
    // Disabled is tested first, so a disabled cell in an inactive window gets the disabled colour.
    if (!(option.state & QStyle::State_Enabled))
        group = QPalette::Disabled;
    else if (!(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    painter->setPen(option.palette.color(group, QPalette::Text));
    // In a right-to-left layout this turns left into right.
    const Qt::Alignment align = QStyle::visualAlignment(option.direction, Qt::AlignLeft);
    painter->drawText(textRect, int(align | Qt::AlignVCenter | Qt::TextSingleLine), shown);
}

QWidget* ValueCellDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                         const QModelIndex& index) const {
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    // The cast gives null for an editor of another kind, which stays as it is.
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        line->setMaxLength(std::numeric_limits<int>::max());
    return editor;
}

bool ValueCellDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                  const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const QString text = index.data(Qt::EditRole).toString();
    ShowCellToolTip(event->globalPos(), text, option.fontMetrics, textRectOf(option).width(),
                    view->viewport());
    return true;
}
