#pragma once

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "HelperChecks.h"
#include "toolkit/StringGrid.h"

inline void PressKey(Qt::Key key) {
    QTest::keyClick(QApplication::focusWidget(), key);
}

// Presses the keys of sequence, e.g. QKeySequence::Copy, at whatever has the focus.
inline void PressKeys(const QKeySequence& sequence) {
    QTest::keySequence(QApplication::focusWidget(), sequence);
}

// Types text as the keyboard does: every key goes to whatever has the focus. Keys
// that type no character stand as control characters: "\r" is Enter, "\x1b"
// Escape, "\x02" F2, "\b" Backspace.
inline void TypeKeys(const QString& text) {
    for (const QChar ch : text) {
        if (ch == u'\r')
            PressKey(Qt::Key_Return);
        else if (ch == u'\x1b')
            PressKey(Qt::Key_Escape);
        else if (ch == u'\x02')
            PressKey(Qt::Key_F2);
        else if (ch == u'\b')
            PressKey(Qt::Key_Backspace);
        else
            QTest::keyClick(QApplication::focusWidget(), ch.toLatin1());
    }
}

// Gives a text field the focus, empties it and types text into it.
template <typename Field>
[[nodiscard]] bool TypeInto(Field* field, const QString& text) {
    field->setFocus();
    HELPER_TRY_VERIFY(field->hasFocus());
    field->setText(QString());
    TypeKeys(text);
    return true;
}

// Gives grid the focus with its current cell at (col, row), where the keys go.
[[nodiscard]] inline bool FocusCell(StringGrid* grid, int col, int row) {
    grid->setFocus();
    HELPER_TRY_VERIFY(grid->hasFocus());
    grid->setCurrentCell(col, row);
    return true;
}

// Types text into a cell of grid and commits it with Enter, as a user does; the
// cell then shows it.
[[nodiscard]] inline bool TypeIntoCell(StringGrid* grid, int col, int row, const QString& text) {
    HELPER_VERIFY(FocusCell(grid, col, row));
    TypeKeys(text);
    PressKey(Qt::Key_Return);
    HELPER_TRY_COMPARE(grid->cell(col, row), text);
    return true;
}

// Activates window, as the window manager does on a click into it, and waits until
// it is the active window.
[[nodiscard]] inline bool Activate(QWidget* window) {
    window->activateWindow();
    HELPER_VERIFY(QTest::qWaitForWindowActive(window));
    return true;
}

// Shows window and activates it, as a window manager does with a new window.
[[nodiscard]] inline bool ShowActive(QWidget* window) {
    window->show();
    return Activate(window);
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

// Opens grid's context menu as the right mouse button does and chooses item, given
// by its whole text or by its caption without the key text; with a submenu, the
// item of that submenu. As a click on an entry does, the choice closes the menu
// before the command runs.
[[nodiscard]] inline bool ChooseFromGridMenu(StringGrid* grid, const QString& item,
                                             const QString& submenu = {}) {
    bool chosen = false;
    QTimer::singleShot(0, grid, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu) return;
        QList<QAction*> actions = menu->actions();
        if (!submenu.isEmpty()) {
            QList<QAction*> inner;
            for (QAction* action : actions)
                if (action->text() == submenu && action->menu()) inner = action->menu()->actions();
            actions = inner;
        }
        QAction* found = nullptr;
        for (QAction* action : actions)
            if (action->isEnabled() &&
                (action->text() == item || action->text().section(u'\t', 0, 0) == item))
                found = action;
        menu->close();
        if (!found) return;
        chosen = true;
        found->trigger();
    });
    const QPoint at = grid->visualRect(grid->model()->index(0, 0)).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, grid->viewport()->mapToGlobal(at));
    QApplication::sendEvent(grid->viewport(), &event);
    HELPER_VERIFY2(chosen, qPrintable(item));
    return true;
}
