#include "toolkit/MessageBox.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {

QString& title() {
    static QString value;
    return value;
}

bool askRealText(const QString& caption, const QString& text, QString* input) {
    QInputDialog box(QApplication::activeWindow());
    box.setWindowTitle(caption);
    box.setLabelText(text);
    box.setOkButtonText(QStringLiteral("OK"));
    box.setCancelButtonText(QStringLiteral("Abbrechen"));
    box.setAccessibleName(caption);
    box.setAccessibleDescription(text);
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const bool accepted = box.exec() == QDialog::Accepted;
    QApplication::restoreOverrideCursor();
    if (accepted) *input = box.textValue();
    return accepted;
}

bool showRealBox(BoxKind kind, const QString& caption, const QString& text, QString* input) {
    if (kind == BoxKind::Input) return askRealText(caption, text, input);
    const bool question = kind == BoxKind::Question || kind == BoxKind::QuestionYes;
    QMessageBox box(kind == BoxKind::Error ? QMessageBox::Critical
                    : question             ? QMessageBox::Question
                                           : QMessageBox::NoIcon,
                    caption, text, question ? QMessageBox::Yes | QMessageBox::No : QMessageBox::Ok,
                    QApplication::activeWindow());
    // Texts carry file names, names and file contents: markup in them is shown as
    // typed, and rich text could load an image or a file named in it.
    box.setTextFormat(Qt::PlainText);
    if (question) {
        box.button(QMessageBox::Yes)->setText(QStringLiteral("Ja"));
        box.button(QMessageBox::No)->setText(QStringLiteral("Nein"));
        // Enter must not be a quick way to an irreversible change.
        box.setDefaultButton(kind == BoxKind::QuestionYes ? QMessageBox::Yes : QMessageBox::No);
    }
    // A screen reader names the box by its caption and reads the box's label as it
    // opens; a description as well would say the text twice.
    box.setAccessibleName(caption);
    // Over a busy command the box still wants the ordinary pointer.
    QApplication::setOverrideCursor(Qt::ArrowCursor);
    const int answer = box.exec();
    QApplication::restoreOverrideCursor();
    return answer == QMessageBox::Yes;
}

BoxPresenter& presenter() {
    static BoxPresenter value;
    return value;
}

bool show(BoxKind kind, const QString& text, QString* input = nullptr) {
    if (presenter()) return presenter()(kind, ApplicationTitle(), text, input);
    return showRealBox(kind, ApplicationTitle(), text, input);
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

bool AskQuestion(const QString& text) {
    return show(BoxKind::Question, text);
}

bool AskQuestionDefaultYes(const QString& text) {
    return show(BoxKind::QuestionYes, text);
}

std::optional<QString> AskText(const QString& text) {
    QString input;
    if (!show(BoxKind::Input, text, &input)) return std::nullopt;
    return input;
}

void ShowMessage(const QString& text) {
    show(BoxKind::Message, text);
}

void ShowErrorBox(const QString& errorText) {
    show(BoxKind::Error, errorText.endsWith(u'.') ? errorText : errorText + u'.');
}
