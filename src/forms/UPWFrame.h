#pragma once

#include "toolkit/Panel.h"

class QLabel;
class PasswordField;

// The lock panel of the protection mode: it covers the whole window and asks for
// the password. Its edit's key handler belongs to the window that places it.
class TPWFrame : public Panel {
    Q_OBJECT
public:
    explicit TPWFrame(QWidget* parent = nullptr);

    PasswordField* PW;
    QLabel* Label1;
    QLabel* Label2;
    QLabel* Label3;

protected:
    // While the panel is up, Tab stays on its password field: nothing under the
    // panel can be reached.
    bool focusNextPrevChild(bool) override { return true; }
};
