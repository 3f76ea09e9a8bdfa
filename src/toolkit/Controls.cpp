#include "toolkit/Controls.h"

#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <algorithm>
#include <limits>

#include "toolkit/PasswordField.h"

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

QRadioButton* MakeRadio(QWidget* parent, const char* name, QRect rect, const QString& caption) {
    auto* radio = Place(new QRadioButton(caption, parent), name, rect);
    if (radio->sizeHint().width() <= rect.width()) return radio;
    // As for a label, the letters are narrowed; the caption has the width that the
    // indicator and its spacing leave.
    const QStyle* style = radio->style();
    const int room = rect.width() -
                     style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, radio) -
                     style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, radio);
    QFont font = radio->font();
    const int advance = QFontMetrics(font).horizontalAdvance(caption);
    int stretch = std::clamp(100 * room / std::max(advance, 1), 50, 100);
    // The style adds a margin of its own and measures the caption its own way: the
    // size hint decides.
    for (;;) {
        font.setStretch(stretch);
        radio->setFont(font);
        if (stretch == 50 || radio->sizeHint().width() <= rect.width()) return radio;
        --stretch;
    }
}

QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect rect, const AccessibleText& text) {
    auto* edit = Place(new QLineEdit(parent), name, rect, text);
    // A file name is taken as long as it is typed or pasted; Qt would cut it at
    // 32767 characters.
    edit->setMaxLength(std::numeric_limits<int>::max());
    return edit;
}

PasswordField* MakePasswordField(QWidget* parent, const char* name, QRect rect,
                                 const AccessibleText& text) {
    return Place(new PasswordField(parent), name, rect, text);
}

QFrame* MakeBevel(QWidget* parent, const char* name, QRect rect) {
    auto* bevel = Place(new QFrame(parent), name, rect);
    bevel->setFrameShape(QFrame::HLine);
    bevel->setFrameShadow(QFrame::Raised);
    return bevel;
}
