#pragma once

#include <QAccessible>
#include <QList>
#include <QString>
#include <QWidget>
#include <utility>

#include "RunningProgram.h"
#include "forms/USchutzForm.h"

// A control by its path of object names from its window, e.g.
// "Kantrel/GBDateiModus/RBEx"; the window alone is "Kantrel" or "SchutzForm".
inline QWidget* ControlAt(const RunningProgram& program, const QString& path) {
    const QStringList names = path.split(u'/');
    QWidget* widget = nullptr;
    if (names.first() == program.window()->objectName())
        widget = program.window();
    else if (names.first() == program.windows.schutzForm->objectName())
        widget = program.windows.schutzForm;
    for (qsizetype i = 1; widget && i < names.size(); ++i)
        widget = widget->findChild<QWidget*>(names[i], Qt::FindDirectChildrenOnly);
    return widget;
}

inline QAccessibleInterface* Accessible(QObject* object) {
    return object ? QAccessible::queryAccessibleInterface(object) : nullptr;
}

using HeaderCells = QList<std::pair<QAccessible::Role, QString>>;

// The roles and names of the header cells a cell reports. Qt 6.4 makes these
// anew on every call and leaves them to the caller without a way to free them; as
// a platform bridge does, they are handed to Qt's cache, and dropped once read.
inline HeaderCells TakeHeaderCells(const QList<QAccessibleInterface*>& cells) {
    HeaderCells seen;
    for (QAccessibleInterface* cell : cells) {
        seen.append({cell->role(), cell->text(QAccessible::Name)});
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(cell));
    }
    return seen;
}
