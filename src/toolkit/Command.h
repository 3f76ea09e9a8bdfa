#pragma once

#include <QKeySequence>
#include <QString>
#include <functional>

// Runs one user command to its end. An error the command does not catch ends it
// and is shown in the general error box; the window stays usable. The busy
// pointer shows while the command works (boxes it opens show the ordinary one).
void RunCommand(const std::function<void()>& command);

// A slot that runs a member function of the window as a command, for connect().
template <typename Window>
auto Command(Window* window, void (Window::*handler)()) {
    return [window, handler] { RunCommand([window, handler] { (window->*handler)(); }); };
}

// The name of a command's key as menus show it: the platform's text in the
// program's language ("Strg+Umschalt+G"), through Qt's translation.
QString KeyText(const QKeySequence& key);
