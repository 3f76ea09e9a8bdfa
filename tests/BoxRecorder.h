#pragma once

#include <QStringList>

#include "MessageBox.h"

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
        previous_ =
            SetBoxPresenter([this](BoxKind kind, const QString& caption, const QString& text) {
                boxes.push_back({kind, caption, text});
                if (onBox) onBox(boxes.back());
                return answer;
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
    // Runs while the box would be open, e.g. to look at the window behind it.
    std::function<void(const Box&)> onBox;

private:
    BoxPresenter previous_;
};
