#include "toolkit/Panel.h"

#include <QAccessibleWidget>

namespace {

QAccessibleInterface* panelInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(Panel::staticMetaObject.className())) return nullptr;
    auto* widget = qobject_cast<QWidget*>(object);
    return widget ? new QAccessibleWidget(widget, QAccessible::Pane) : nullptr;
}

}  // namespace

Panel::Panel(QWidget* parent) : QFrame(parent) {
    // Qt asks the factories for each class of the widget, the most derived first,
    // so this answer comes before QFrame's.
    static const bool installed = [] {
        QAccessible::installFactory(panelInterface);
        return true;
    }();
    Q_UNUSED(installed);
}
