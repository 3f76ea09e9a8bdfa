#pragma once

class QString;
class QWidget;

// Tells assistive technology, in a few words, what a command did, without a box
// and without moving the focus: a screen reader speaks text as a notification of
// window. The same object of window carries every announcement, so its text is
// the last one made.
void Announce(QWidget* window, const QString& text);
