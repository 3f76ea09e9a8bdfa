/*
 * Turns key presses on a widget into single characters for a handler, through an event filter
 * whose result decides whether the widget still gets the key.
 */
#include "toolkit/KeyPress.h"

#include <QKeyEvent>
#include <QWidget>

#include "toolkit/Command.h"

namespace {

class KeyPressFilter : public QObject {
public:
    KeyPressFilter(QWidget* widget, std::function<bool(QChar)> handler)
        : QObject(widget), handler_(std::move(handler)) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Keys without text, such as the arrows, skip the handler; of a longer text only the first
        // UTF-16 unit is passed.
        QChar ch;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            ch = QChar(kEnterKey);
        else if (key->key() == Qt::Key_Escape)
            ch = QChar(kEscapeKey);
        else if (!key->text().isEmpty())
            ch = key->text().front();
        else
            return false;
        bool handled = false;
        RunCommand([&] { handled = handler_(ch); });
        return handled;
    }

private:
    std::function<bool(QChar)> handler_;
};

}  // namespace

void OnKeyPress(QWidget* widget, std::function<bool(QChar key)> handler) {
    // The widget is the filter's parent, so the filter is deleted with it.
    widget->installEventFilter(new KeyPressFilter(widget, std::move(handler)));
}
