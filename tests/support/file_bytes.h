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

// A settings file as written, without the line that says when its text was
// saved, which differs from run to run.
inline QByteArray without_saved_at(QByteArray bytes)
{
    const qsizetype start = bytes.indexOf("\ntext_saved_at = ");
    if (start >= 0)
        bytes.remove(start + 1, bytes.indexOf('\n', start + 1) - start);
    return bytes;
}

}  // namespace quillix::testing
