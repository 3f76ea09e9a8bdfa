#pragma once

#include <QRect>
#include <QString>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// Controls placed as a form designer places them: by name, at a fixed rectangle,
// with a caption. The object name is the control's name, so tests find it.

template <typename T>
T* Place(T* control, const char* name, QRect rect) {
    control->setObjectName(QString::fromLatin1(name));
    control->setGeometry(rect);
    return control;
}

QLabel* MakeLabel(QWidget* parent, const char* name, QRect rect, const QString& caption,
                  int fontPixelHeight = 0);
QPushButton* MakeButton(QWidget* parent, const char* name, QRect rect, const QString& caption);
QLineEdit* MakeEdit(QWidget* parent, const char* name, QRect rect, bool password = false);
// A raised horizontal bevel line.
QFrame* MakeBevel(QWidget* parent, const char* name, QRect rect);
