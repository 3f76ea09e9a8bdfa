#pragma once

#include <QString>
#include <functional>
#include <optional>

// Every box the program shows goes through here: the messages of the commands, the
// general error box and the questions of the grids. All are modal, have the
// application title as caption, show their text literally, never as markup, and
// return once the user has closed them.

// QuestionYes is a question whose default button is Ja.
enum class BoxKind { Message, Error, Question, Input, QuestionYes };

// What shows a box and returns the answer: true for Ja or OK (ignored for a plain
// message or error). For an input box, input holds the typed text on return; it
// is null for every other kind. Tests install one that records the texts instead.
using BoxPresenter =
    std::function<bool(BoxKind kind, const QString& caption, const QString& text, QString* input)>;

// Installs presenter and returns the one before; an empty presenter restores the
// real boxes.
BoxPresenter SetBoxPresenter(BoxPresenter presenter);

// The application title: the caption of every box. Set once at start-up.
void SetApplicationTitle(const QString& title);
QString ApplicationTitle();

// A question with the buttons Ja and Nein; returns whether the answer is Ja.
bool AskQuestion(const QString& text);
// The same with Ja as the default button, for a question where Enter should keep
// the user's work.
bool AskQuestionDefaultYes(const QString& text);

// A box that asks for a line of text, with OK and Abbrechen; nothing when the
// user cancels.
std::optional<QString> AskText(const QString& text);

// A message box with text.
void ShowMessage(const QString& text);

// The general error box: an error icon and the error's text, with a full stop
// added when it does not end in one.
void ShowErrorBox(const QString& errorText);
