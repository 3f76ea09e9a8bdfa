#pragma once

#include <QWidget>

#include "toolkit/PasswordDigest.h"

class QLabel;
class QLineEdit;
class TKantrel;

// The lock password, held only as a salted digest; replaced at every activation.
extern PasswordDigest SchutzPasswort;

// The dialog that activates the protection mode: the user types the password
// that will unlock the window again. Created once, hidden when closed, and shown
// without blocking the main window.
class TSchutzForm : public QWidget {
    Q_OBJECT
public:
    explicit TSchutzForm(TKantrel* mainWindow);

    QLabel* Label1;
    QLineEdit* SPW;

private:
    bool SPWKeyPress(QChar key);

    TKantrel* mainWindow_;
};
