#pragma once

#include <QRect>
#include <QString>
#include <utility>

class QFrame;
class QLabel;
class QLineEdit;
class PasswordField;
class QPushButton;
class QRadioButton;
class QWidget;

// Controls placed as a form designer places them: by name, at a fixed rectangle,
// with a caption. The object name is the control's name, so tests find it.

// What a screen reader announces for a control besides its kind: the name, and a
// description where the name alone does not tell how to use the control. An empty
// name leaves the control its caption as the name (or, for an edit, the text of the
// label whose buddy it is).
struct AccessibleText {
    AccessibleText(QString accessibleName = {}, QString accessibleDescription = {})
        : name(std::move(accessibleName)), description(std::move(accessibleDescription)) {}

    QString name;
    QString description;
};

void SetAccessibleText(QWidget* control, const AccessibleText& text);

template <typename T>
T* Place(T* control, const char* name, QRect rect, const AccessibleText& text = {}) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(rect);
    SetAccessibleText(control, text);
    return control;
}

// A label's accessible name is its caption; a label that stands for a control gets
// that control as its buddy (QLabel::setBuddy), once both exist.
QLabel* MakeLabel(QWidget* parent, const char* name, QRect rect, const QString& caption,
                  int fontPixelHeight = 0);
QPushButton* MakeButton(QWidget* parent, const char* name, QRect rect, const QString& caption,
                        const AccessibleText& text = {});
// A radio button whose caption is narrowed, as a label's is, where the indicator, its
// spacing and the caption would not fit the width.
QRadioButton* MakeRadio(QWidget* parent, const char* name, QRect rect, const QString& caption);
// An edit has no caption of its own, so it is always given a name. Its text has no
// length limit.
QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect rect, const AccessibleText& text);
// A password edit, named as an edit is.
PasswordField* MakePasswordField(QWidget* parent, const char* name, QRect rect,
                                 const AccessibleText& text);
// A raised horizontal bevel line.
QFrame* MakeBevel(QWidget* parent, const char* name, QRect rect);
