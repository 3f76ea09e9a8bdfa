#include "Controls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <algorithm>
#include <limits>

void SetAccessibleText(QWidget* control, const AccessibleText& text) {
    if (!text.name.isEmpty()) control->setAccessibleName(text.name);
    if (!text.description.isEmpty()) control->setAccessibleDescription(text.description);
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect rect, const QString& caption,
                  int fontPixelHeight) {
    auto* label = Place(new QLabel(caption, parent), name, rect);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont font = label->font();
    if (fontPixelHeight > 0) font.setPixelSize(fontPixelHeight);
    // The places were laid out for a narrower face than ours: where the caption
    // would be cut off, the letters are narrowed just enough to fit.
    const int advance = QFontMetrics(font).horizontalAdvance(caption);
    if (advance > rect.width()) font.setStretch(std::max(50, 100 * rect.width() / advance));
    label->setFont(font);
    return label;
}

QPushButton* MakeButton(QWidget* parent, const char* name, QRect rect, const QString& caption,
                        const AccessibleText& text) {
    auto* button = Place(new QPushButton(caption, parent), name, rect, text);
    button->setAutoDefault(false);
    return button;
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect rect, const AccessibleText& text,
                    bool password) {
    auto* edit = Place(new QLineEdit(parent), name, rect, text);
    // A file name or a password is taken as long as it is typed or pasted; Qt
    // would cut it at 32767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    if (password) {
        edit->setEchoMode(QLineEdit::Password);
        // Each typed character shows as "*".
        edit->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));
    }
    return edit;
}

QFrame* MakeBevel(QWidget* parent, const char* name, QRect rect) {
    auto* bevel = Place(new QFrame(parent), name, rect);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    return bevel;
}
