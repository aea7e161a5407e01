#pragma once

// Reading back the files Quillix keeps in the home folder (the settings file
// and the recovery file), and setting aside one that cannot be read, so that
// nothing in it is lost when a new file takes its place.

#include "live/text_limits.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix {

enum class StoredFileStatus {
    Missing,  // nothing at the path
    NotAFile,  // a folder, a pipe, a device (also behind a link): never opened for reading
    TooLarge,  // over the limit; not read
    Unreadable,  // a file that cannot be opened or read
    Read,
};

struct StoredFile {
    StoredFileStatus status = StoredFileStatus::Missing;
    QByteArray bytes;
    // The reason, for Unreadable.
    QString error;
};

// Reads the regular file at `path` whole, at most `max_bytes` of it. Never
// blocks: the file is opened without waiting for a writer, and what it turns
// out to be is checked before anything is read.
[[nodiscard]] StoredFile read_stored_file(const QString& path, qint64 max_bytes = MAX_STORED_FILE_BYTES);

enum class SetAside { Copy, Move };

// The description of a write refused because its file would pass the limit;
// nullopt for a size within it.
[[nodiscard]] std::optional<QString> oversized_file_fault(qint64 bytes);

// Copies or moves the file at `path` to "<path>.unreadable-<yyyyMMdd-HHmmss>"
// (with a number behind it when that name is taken) and gives the new path;
// nullopt when that failed.
[[nodiscard]] std::optional<QString> set_aside(const QString& path, SetAside how);

}  // namespace quillix
