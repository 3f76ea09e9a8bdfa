#pragma once

#include <QApplication>
#include <QDialog>
#include <QPushButton>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include "toolkit/MessageBox.h"

// Records every box the program shows instead of showing it; restores the real
// boxes when it goes.
class BoxRecorder {
public:
    struct Box {
        BoxKind kind;
        QString caption;
        QString text;
    };

    BoxRecorder() {
        previous_ = SetBoxPresenter(
            [this](BoxKind kind, const QString& caption, const QString& text, QString* typed) {
                boxes.push_back({kind, caption, text});
                if (onBox) onBox(boxes.back());
                if (modal) showModalWindow();
                if (!typed) return answer;
                // An input box: the next text to type, or a cancel when none is left.
                if (inputs.isEmpty()) return false;
                *typed = inputs.takeFirst();
                return true;
            });
    }
    ~BoxRecorder() { SetBoxPresenter(previous_); }

    QStringList texts() const {
        QStringList list;
        for (const Box& box : boxes) list << box.text;
        return list;
    }
    void clear() { boxes.clear(); }

    std::vector<Box> boxes;
    // The answer to every question.
    bool answer = true;
    // What is typed into the input boxes, one after the other.
    QStringList inputs;
    // Runs while the box would be open, e.g. to look at the window behind it.
    std::function<void(const Box&)> onBox;
    // Every box also opens a modal window and takes the focus until that window is
    // active, as a real box does; the user's mouse and keys go to it meanwhile.
    bool modal = false;

private:
    static void showModalWindow() {
        QWidget* before = QApplication::activeWindow();
        QDialog window(before);
        auto* ok = new QPushButton(QStringLiteral("OK"), &window);
        QTimer poll;
        int rounds = 0;
        QObject::connect(&poll, &QTimer::timeout, &window, [&] {
            if ((QApplication::focusWidget() == ok) || ++rounds > 200) window.accept();
        });
        poll.start(5);
        window.exec();
        // Then the window manager activates the window below.
        if (before) {
            before->activateWindow();
            (void)QTest::qWaitFor([before] { return QApplication::activeWindow() == before; });
        }
    }

    BoxPresenter previous_;
};
