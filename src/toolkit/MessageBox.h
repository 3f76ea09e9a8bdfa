#pragma once

#include <QString>
#include <functional>

// Every box the program shows goes through here: the messages of the commands and
// the general error box. Both are modal, have one OK button and the application
// title as caption, and return once the user has closed them.

enum class BoxKind { Message, Error };

// What shows a box. Tests install one that records the texts instead.
using BoxPresenter = std::function<void(BoxKind kind, const QString& caption, const QString& text)>;

// Installs presenter and returns the one before; an empty presenter restores the
// real boxes.
BoxPresenter SetBoxPresenter(BoxPresenter presenter);

// The application title: the caption of every box. Set once at start-up.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// A message box with text.
void ShowMessage(const QString& text);

// The general error box: an error icon and the error's text, with a full stop
// added when it does not end in one.
void ShowErrorBox(const QString& errorText);
