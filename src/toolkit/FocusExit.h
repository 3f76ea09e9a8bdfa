#pragma once

#include <QObject>
#include <QPointer>
#include <memory>

class QMouseEvent;
class QWidget;

// Tells when keyboard focus leaves a widget, or anything inside it, for another
// control of the same window. Focus that goes to another window (a dialog, a box,
// a popup, a context menu) does not count: the widget is left only when focus
// arrives at a control of its own window, and returning to the widget first means
// it was never left.
//
// A click that moves the focus away is held back until its button is released:
// then exited() is emitted, so whatever it shows comes first, and the click is
// delivered again to the control that was clicked, so that control still acts on
// it. A box opened on the press itself would swallow the click.
class FocusExit : public QObject {
    Q_OBJECT
public:
    explicit FocusExit(QWidget* watched);
    ~FocusExit() override;

signals:
    void exited();

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    enum class Pending { Nothing, Press, Release };

    void onFocusChanged(QWidget* old, QWidget* now);
    bool owns(const QWidget* widget) const;
    void leave();

    QWidget* watched_;
    bool inside_ = false;  // focus is in the widget, or went to another window from it
    Qt::FocusReason lastFocusReason_ = Qt::OtherFocusReason;
    Pending pending_ = Pending::Nothing;
    QPointer<QWidget> pressTarget_;
    std::unique_ptr<QMouseEvent> press_;
};
