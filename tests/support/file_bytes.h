#pragma once

// Whole files as bytes, for tests that check exactly what reached the disk.

#include <QByteArray>
#include <QFile>
#include <QString>

namespace quillix::testing {

// The file's bytes; empty when it cannot be read.
inline QByteArray read_bytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file with `bytes`; false when that failed.
inline bool write_bytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

}  // namespace quillix::testing
