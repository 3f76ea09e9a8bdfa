#include "toolkit/Announcement.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QString>
#include <QWidget>

namespace {

// Never shown on the screen: its accessible interface is a notification whose
// name is the text announced last.
class AnnouncementSource : public QWidget {
    Q_OBJECT
public:
    explicit AnnouncementSource(QWidget* window) : QWidget(window) {
        setObjectName(QStringLiteral("Announcement"));
        setFocusPolicy(Qt::NoFocus);
        hide();
    }
};

class AnnouncementInterface : public QAccessibleWidget {
public:
    explicit AnnouncementInterface(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Notification) {}

    QAccessible::State state() const override {
        // What a screen reader reads of a notification it is told of: there to be
        // read, though no pixel of it shows.
        QAccessible::State state = QAccessibleWidget::state();
        state.invisible = false;
        state.offscreen = false;
        return state;
    }
};

QAccessibleInterface* announcementInterface(const QString& className, QObject* object) {
    if (className != QLatin1String(AnnouncementSource::staticMetaObject.className()))
        return nullptr;
    return new AnnouncementInterface(static_cast<AnnouncementSource*>(object));
}

}  // namespace

void Announce(QWidget* window, const QString& text) {
    static const bool installed = [] {
        QAccessible::installFactory(announcementInterface);
        return true;
    }();
    Q_UNUSED(installed);
    auto* source = window->findChild<AnnouncementSource*>(QString(), Qt::FindDirectChildrenOnly);
    if (!source) source = new AnnouncementSource(window);
    source->setAccessibleName(text);
    // Qt 6.4 has no event for an announcement. A notification that appears is
    // what the desktop's screen readers speak at once, wherever the focus is.
    QAccessibleEvent shown(source, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

#include "Announcement.moc"
