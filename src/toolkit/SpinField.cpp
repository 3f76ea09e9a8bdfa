#include "toolkit/SpinField.h"

#include <QAccessible>
#include <QLineEdit>
#include <algorithm>

#include "document/IntegerText.h"

SpinField::SpinField(int minimum, int maximum, int maxLength, QWidget* parent)
    : QAbstractSpinBox(parent), minimum_(minimum), maximum_(maximum) {
    lineEdit()->setMaxLength(maxLength);
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
    setValue(minimum);
    // A screen reader hears of every change, typed or stepped, as Qt's own spin
    // boxes tell it.
    connect(lineEdit(), &QLineEdit::textChanged, this, [this] {
        QAccessibleValueChangeEvent event(this, value());
        QAccessible::updateAccessibility(&event);
    });
}

int SpinField::clamp(int value) const {
    return std::clamp(value, minimum_, maximum_);
}

int SpinField::value() const {
    // Leaving the field brings the number into range; a reading in between gets
    // the same bound, so the range holds for every reader.
    return clamp(TryStrToInt(QStringView(lineEdit()->text())).value_or(minimum_));
}

void SpinField::setValue(int value) {
    lineEdit()->setText(QString::number(clamp(value)));
}

QString SpinField::text() const {
    return lineEdit()->text();
}

void SpinField::setText(const QString& text) {
    lineEdit()->setText(text);
}

void SpinField::stepBy(int steps) {
    // The step goes from the number as typed, then into range: a typed 0 and Up
    // give 1, where a step from the reading in range would give 2.
    const long long typed = TryStrToInt(QStringView(lineEdit()->text())).value_or(minimum_);
    setValue(int(std::clamp<long long>(typed + steps, minimum_, maximum_)));
    lineEdit()->selectAll();
}

QValidator::State SpinField::validate(QString& input, int&) const {
    // Only digits and signs can be typed, as in any number field.
    for (const QChar ch : input)
        if ((ch < u'0' || ch > u'9') && ch != u'+' && ch != u'-') return QValidator::Invalid;
    return QValidator::Acceptable;
}

void SpinField::focusOutEvent(QFocusEvent* event) {
    if (const auto number = TryStrToInt(QStringView(lineEdit()->text()));
        number && clamp(*number) != *number)
        setValue(*number);
    QAbstractSpinBox::focusOutEvent(event);
}
