#include "MessageBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {

QString& title() {
    static QString value;
    return value;
}

void showRealBox(BoxKind kind, const QString& caption, const QString& text) {
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::NoIcon, caption,
                    text, QMessageBox::Ok, QApplication::activeWindow());
    // Over a busy command the box still wants the ordinary pointer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    box.exec();
    QApplication::restoreOverrideCursor();
}

BoxPresenter& presenter() {
    static BoxPresenter value;
    return value;
}

void show(BoxKind kind, const QString& text) {
    if (presenter())
        presenter()(kind, ApplicationTitle(), text);
    else
        showRealBox(kind, ApplicationTitle(), text);
}

}  // namespace

BoxPresenter SetBoxPresenter(BoxPresenter next) {
    return std::exchange(presenter(), std::move(next));
}

void SetApplicationTitle(const QString& value) {
    title() = value;
}

QString ApplicationTitle() {
    return title();
}

void ShowMessage(const QString& text) {
    show(BoxKind::Message, text);
}

void ShowErrorBox(const QString& errorText) {
    show(BoxKind::Error, errorText.endsWith(u'.') ? errorText : errorText + u'.');
}
