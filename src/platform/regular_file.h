#pragma once

// Reading the files Quillix keeps without ever waiting: a pipe or a device
// put where a stored file belongs is never read, and opening one must not
// hold up start-up. How a file is opened without blocking, and told apart
// from what is not a regular file, differs by platform.

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class QFile;

namespace quillix {

struct RegularFileRead {
    enum class Status {
        Missing,  // nothing at the path (a link to nothing is not missing)
        NotAFile,  // a folder, a pipe, a device (also behind a link): never read
        TooLarge,  // over the limit; not read
        Failed,  // could not be opened or read; error_number says why
        Read,
    };
    Status status = Status::Missing;
    QByteArray bytes;
    int error_number = 0;
};

// Reads the regular file at `path` whole, at most `max_bytes` of
// it; a file that grows while it is read still stops at the limit.
[[nodiscard]] RegularFileRead read_regular_file(const QString& path, qint64 max_bytes);

// Opens the regular file at `path` for reading into `file`, the
// same way; false, and `file` left closed, for anything else.
[[nodiscard]] bool open_regular_file(const QString& path, QFile& file);

}  // namespace quillix
