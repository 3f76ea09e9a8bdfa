#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include "HelperChecks.h"

// Writes a file of exactly these bytes; says whether it could.
[[nodiscard]] inline bool WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    HELPER_VERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    HELPER_COMPARE(file.write(bytes), bytes.size());
    return true;
}

// A file's bytes, exactly; a missing file reads as "<missing>".
inline QByteArray ReadBytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return "<missing>";
    return file.readAll();
}
