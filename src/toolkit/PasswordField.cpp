/*
 * Keeps two texts of equal length in step, the edit's row of "*" and password_, so that a cursor
 * or selection position in the edit is also an index into the password. Typed, pasted and
 * committed text goes through type(), which changes both. Deletions run in QLineEdit first, then
 * followRemoval() cuts the same span from password_. Both build a new string and hand it to
 * replacePassword(), which wipes the old one.
 */
#include "toolkit/PasswordField.h"

#include <QApplication>
#include <QKeyEvent>
#include <limits>
#include <utility>

#include "document/PasswordDigest.h"

namespace {

constexpr char16_t kShown = u'*';

// A single unprintable character, such as the one Backspace carries, or a held Ctrl or Meta leaves
// the key to the edit.
bool typesText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty() || (event->modifiers() & (Qt::ControlModifier | Qt::MetaModifier)))
        return false;
    for (const QChar ch : text)
        if (!ch.isPrint()) return false;
    return true;
}

}  // namespace

PasswordField::PasswordField(QWidget* parent) : QLineEdit(parent) {
    setEchoMode(QLineEdit::Password);
    // Each typed character shows as "*", whatever the style's own sign.
    setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    setContextMenuPolicy(Qt::NoContextMenu);
    setAcceptDrops(false);
    // A password is taken as long as it is typed or pasted; Qt would cut it at
    // 32767 characters.
    setMaxLength(std::numeric_limits<int>::max());
}

PasswordField::~PasswordField() {
    WipeText(password_);
}

QString PasswordField::takePassword() {
    // The characters move out unwiped, so wiping them passes to the caller.
    QString taken = std::exchange(password_, QString());
    QLineEdit::clear();
    return taken;
}

void PasswordField::clearPassword() {
    WipeText(password_);
    QLineEdit::clear();
}

void PasswordField::replacePassword(QString next) {
    WipeText(password_);
    password_ = std::move(next);
}

void PasswordField::type(const QString& text) {
    // Read before insert() below, which drops the selection and moves the cursor. With "bc"
    // selected in "abcd", typing "x" gives start 1 and removed 2, hence "axd".
    const int start = hasSelectedText() ? selectionStart() : cursorPosition();
    const int removed = hasSelectedText() ? int(selectedText().size()) : 0;
    QString next;
    // Room for the whole result, so that no append reallocates and leaves a piece of the password
    // in freed memory.
    next.reserve(password_.size() - removed + text.size());
    next.append(QStringView(password_).left(start));
    next.append(text);
    next.append(QStringView(password_).mid(start + removed));
    replacePassword(std::move(next));
    QLineEdit::insert(QString(text.size(), kShown));
}

void PasswordField::paste(QClipboard::Mode mode) {
    QString text = QGuiApplication::clipboard()->text(mode);
    // One line, as Qt's edit takes it.
    text.replace(u'\n', u' ').remove(u'\r');
    // Pasting empty text still deletes a selection.
    if (!text.isEmpty() || hasSelectedText()) type(text);
    WipeText(text);
}

void PasswordField::followRemoval(qsizetype lengthBefore) {
    const qsizetype removed = lengthBefore - QLineEdit::text().size();
    if (removed <= 0) return;
    // Every removal of the edit leaves the cursor where the removed characters were.
    const int at = cursorPosition();
    // Backspace after the "c" of "abcd" leaves the cursor at 2 with one character removed, so "ab"
    // and "d" are kept.
    QString next;
    next.reserve(password_.size() - removed);
    next.append(QStringView(password_).left(at));
    next.append(QStringView(password_).mid(at + removed));
    replacePassword(std::move(next));
}

void PasswordField::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::Paste) {
        paste(QClipboard::Clipboard);
        event->accept();
        return;
    }
    if (event == QKeySequence::Redo) {
        event->accept();
        return;
    }
    if (typesText(event)) {
        type(event->text());
        event->accept();
        return;
    }
    const qsizetype before = QLineEdit::text().size();
    QLineEdit::keyPressEvent(event);
    followRemoval(before);
}

void PasswordField::inputMethodEvent(QInputMethodEvent* event) {
    // Only committed text counts; nothing is composed in a password.
    if (!event->commitString().isEmpty()) type(event->commitString());
    event->accept();
}

void PasswordField::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        paste(QClipboard::Selection);
        event->accept();
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}
