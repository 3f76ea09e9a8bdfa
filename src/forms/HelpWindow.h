#pragma once

#include <QWidget>

class QTextBrowser;

// The program's manual, "Kantrel – Hilfe": German HTML built into the program, in
// a window of its own beside the main window.
class HelpWindow : public QWidget {
    Q_OBJECT
public:
    explicit HelpWindow(QWidget* parent);

    // Shows the window in front, at the manual's start the first time.
    void open();

    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_;
};
