#pragma once

#include <QAbstractSpinBox>

// A number field with up and down arrows. Its value is the integer its text holds,
// or the minimum when the text is not integer text; leaving the field puts a number
// outside the range at the nearest bound. A step goes from the number as typed and
// then into the range.
class SpinField : public QAbstractSpinBox {
    Q_OBJECT
public:
    SpinField(int minimum, int maximum, int maxLength, QWidget* parent = nullptr);

    int value() const;
    void setValue(int value);
    QString text() const;
    void setText(const QString& text);

    void stepBy(int steps) override;

protected:
    StepEnabled stepEnabled() const override { return StepUpEnabled | StepDownEnabled; }
    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString&) const override {}
    void focusOutEvent(QFocusEvent* event) override;

private:
    int clamp(int value) const;

    int minimum_;
    int maximum_;
};
