#pragma once

#include <QWidget>

#include "document/PasswordDigest.h"

class QLabel;
class PasswordField;

// The lock password, held only as a salted digest; replaced at every activation.
extern PasswordDigest SchutzPasswort;

// The dialog that activates the protection mode: the user types the password
// that will unlock the window again. Created once, hidden when closed, and shown
// without blocking the main window, which is its parent and which it stays above.
class TSchutzForm : public QWidget {
    Q_OBJECT
public:
    explicit TSchutzForm(QWidget* mainWindow);

    QLabel* Label1;
    PasswordField* SPW;

signals:
    // Enter set the new password: the main window locks now, before the message
    // that the protection mode is on.
    void activated();
    // The dialog closed after an activation: the main window takes the keyboard, so
    // the password can be typed at once.
    void closedAfterActivation();

private:
    bool SPWKeyPress(QChar key);
};
