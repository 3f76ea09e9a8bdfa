#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>

// Types text as the keyboard does: every key goes to whatever has the focus.
inline void TypeKeys(const QString& text) {
    for (const QChar ch : text) QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
}

inline void PressKey(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
}

// Clicks a widget the way a user does: the press moves the focus first.
inline void Click(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton);
}

// The left button over the middle of widget, as the window system reports it: to
// the window, which finds the widget under the mouse and keeps track of the pressed
// one until the release.
inline void PressInWindow(QWidget* widget) {
    QTest::mousePress(widget->window()->windowHandle(), Qt::LeftButton, {},
                      widget->mapTo(widget->window(), widget->rect().center()));
}
inline void ReleaseInWindow(QWidget* widget) {
    QTest::mouseRelease(widget->window()->windowHandle(), Qt::LeftButton, {},
                        widget->mapTo(widget->window(), widget->rect().center()));
}
