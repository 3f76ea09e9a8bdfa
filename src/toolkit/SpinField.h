#pragma once

#include <QAbstractSpinBox>

// A number field with up and down arrows. Its value is the integer its text holds,
// or the minimum when the text is not integer text; leaving the field puts a number
// outside the range at the nearest bound. A step goes from the number as typed and
// then into the range.
class SpinField : public QAbstractSpinBox {
    Q_OBJECT
    // Qt's accessible spin box reads and sets the value by these names.
    Q_PROPERTY(int value READ value WRITE setValue USER true)
    Q_PROPERTY(int minimum READ minimum CONSTANT)
    Q_PROPERTY(int maximum READ maximum CONSTANT)
    Q_PROPERTY(int stepSize READ stepSize CONSTANT)
public:
    SpinField(int minimum, int maximum, int maxLength, QWidget* parent = nullptr);

    int value() const;
    // Puts value, brought into the range, into the field.
    void setValue(int value);
    int minimum() const { return minimum_; }
    int maximum() const { return maximum_; }
    int stepSize() const { return 1; }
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
