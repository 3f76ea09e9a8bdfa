#pragma once

#include <QChar>
#include <functional>

class QWidget;

constexpr char16_t kEnterKey = 13;
constexpr char16_t kEscapeKey = 27;

// Calls handler with the character of every key typed into widget (Enter as 13,
// Escape as 27) before the widget sees it; the handler returns true when it has
// dealt with the key, which then does not reach the widget. The handler runs as a
// command.
void OnKeyPress(QWidget* widget, std::function<bool(QChar key)> handler);
