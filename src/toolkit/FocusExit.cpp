#include "toolkit/FocusExit.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTimer>
#include <QWidget>

FocusExit::FocusExit(QWidget* watched) : QObject(watched), watched_(watched) {
    connect(qApp, &QApplication::focusChanged, this, &FocusExit::onFocusChanged);
    // Sees the reason of every focus move and the press that caused it.
    qApp->installEventFilter(this);
}

FocusExit::~FocusExit() = default;

bool FocusExit::owns(const QWidget* widget) const {
    return widget == watched_ || watched_->isAncestorOf(widget);
}

void FocusExit::leave() {
    pending_ = Pending::Nothing;
    press_.reset();
    emit exited();
}

void FocusExit::onFocusChanged(QWidget*, QWidget* now) {
    // now is null when the window is deactivated or a widget goes away: focus has not
    // arrived anywhere then.
    if (!now) return;
    if (owns(now)) {
        inside_ = true;
        return;
    }
    if (!inside_ || now->window() != watched_->window()) return;
    inside_ = false;
    if (lastFocusReason_ != Qt::MouseFocusReason) {
        leave();
        return;
    }
    // The press that moved the focus is delivered right after this; should it not
    // come, the widget is left all the same.
    pending_ = Pending::Press;
    QTimer::singleShot(0, this, [this] {
        if (pending_ == Pending::Press) leave();
    });
}

bool FocusExit::eventFilter(QObject* object, QEvent* event) {
    // A mouse event from the window system goes to the window first, which passes it
    // on to the widget under the mouse and keeps track of the pressed one: only the
    // widget's copy is held back.
    if (!object->isWidgetType()) return false;
    switch (event->type()) {
        case QEvent::FocusIn:
            // Sent just before QApplication::focusChanged.
            lastFocusReason_ = static_cast<QFocusEvent*>(event)->reason();
            return false;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            if (pending_ == Pending::Nothing) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            auto* target = qobject_cast<QWidget*>(object);
            if (pending_ != Pending::Press || mouse->button() != Qt::LeftButton || !target ||
                event->type() != QEvent::MouseButtonPress) {
                leave();
                return false;
            }
            pending_ = Pending::Release;
            pressTarget_ = target;
            press_.reset(static_cast<QMouseEvent*>(mouse->clone()));
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (pending_ != Pending::Release) return false;
            const auto* release = static_cast<QMouseEvent*>(event);
            const std::unique_ptr<QMouseEvent> press = std::move(press_);
            const QPointF globalPos = release->globalPosition();
            leave();
            // The click once more, now that what leaving the widget showed is closed.
            if (QWidget* target = pressTarget_;
                target && target->isVisible() && target->isEnabled()) {
                QCoreApplication::sendEvent(target, press.get());
                if (pressTarget_) {
                    QMouseEvent again(QEvent::MouseButtonRelease,
                                      pressTarget_->mapFromGlobal(globalPos), globalPos,
                                      release->button(), release->buttons(), release->modifiers(),
                                      release->pointingDevice());
                    QCoreApplication::sendEvent(pressTarget_, &again);
                }
            }
            return true;
        }
        default:
            return false;
    }
}
