#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <string>

#include "document/GraphDocument.h"
#include "document/IntegerCells.h"

// Every text of the grid, row after row, and the document's names: what a journal
// must bring back.
inline QStringList GridTexts(const IntegerCells& cells) {
    QStringList texts;
    texts << QString::number(cells.colCount()) << QString::number(cells.rowCount());
    for (int row = 0; row < cells.rowCount(); ++row)
        for (int col = 0; col < cells.colCount(); ++col) texts << cells.text(col, row);
    return texts;
}

inline QByteArray FileContent(const std::string& path) {
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

inline bool WriteContent(const std::string& path, const QByteArray& bytes) {
    QFile file(QString::fromStdString(path));
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           file.write(bytes) == bytes.size();
}
