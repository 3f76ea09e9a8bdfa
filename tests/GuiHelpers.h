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
