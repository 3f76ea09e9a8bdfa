#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The dialog that activates the protection mode: the user types the password
// that will unlock the window again. Created once, hidden when closed, and shown
// without blocking the main window.
class TSchutzForm : public QWidget {
    Q_OBJECT
public:
    explicit TSchutzForm(QWidget* mainWindow);

    QLabel* Label1;
    QLineEdit* SPW;
};
