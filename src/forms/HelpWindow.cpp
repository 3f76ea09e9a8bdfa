/*
 * Puts a text browser over the HTML page built into the program's resources into a top-level
 * window. The page is loaded once, in the constructor, and Escape only hides the window, so a
 * later open finds the browser as the reader left it.
 */
#include "forms/HelpWindow.h"

#include <QAction>
#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Kantrel – Hilfe"));
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("HelpText"));
    browser_->setAccessibleName(QStringLiteral("Hilfe"));
    // Links within the manual; the few outside it open in the desktop's browser.
    browser_->setOpenExternalLinks(true);
    browser_->setSource(QUrl(QStringLiteral("qrc:/help/kantrel.html")));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(browser_);
    resize(760, 640);
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &QWidget::hide);
    addAction(close);
}

void HelpWindow::open() {
    show();
    raise();
    activateWindow();
    // Without this the keys for scrolling would not go to the text.
    browser_->setFocus();
}
