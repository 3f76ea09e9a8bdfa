#pragma once

#include <QClipboard>
#include <QLineEdit>
#include <QString>

// A single-line password edit that shows each typed character as "*". The password
// itself never enters the edit: the edit holds one "*" per character, so that what
// the edit tells anyone (its text, its undo history, and every notice to assistive
// technology, which Qt's edit sends with the characters it inserts or removes) is
// only the count of characters. The password is kept beside it and overwritten
// whenever it changes.
//
// Typing, pasting (Ctrl+V, Shift+Insert, the middle button) and every way of
// deleting work as in any edit; there is no context menu, no dropping and no redo,
// which could not know the characters.
class PasswordField : public QLineEdit {
    Q_OBJECT
public:
    explicit PasswordField(QWidget* parent = nullptr);
    ~PasswordField() override;

    // The password as typed, without a copy.
    const QString& password() const { return password_; }
    // The password, the field left empty; wipe the result with WipeText() once done.
    QString takePassword();
    // Empties the field and overwrites the password.
    void clearPassword();

    // The edit's own text is the row of "*": these would put characters into it.
    void setText(const QString&) = delete;
    void insert(const QString&) = delete;
    void clear() = delete;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Types text at the cursor, over the selection.
    void type(const QString& text);
    void paste(QClipboard::Mode mode);
    // After the edit removed some of its "*" by itself (Backspace, Delete, a word
    // or the line): the same characters go from the password.
    void followRemoval(qsizetype lengthBefore);
    void replacePassword(QString next);

    QString password_;
};
