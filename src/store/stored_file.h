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
    // The reason, for Unreadable, in the user's words.
    QString error;
};

// Reads the regular file at `path` whole, at most `max_bytes` of it. Never
// blocks: the file is opened without waiting for a writer, and what it turns
// out to be is checked before anything is read.
[[nodiscard]] StoredFile read_stored_file(const QString& path, qint64 max_bytes = MAX_STORED_FILE_BYTES);

// Whether a failed operation was to read a file or to write one: a refused
// right, or a missing file, is told differently for each.
enum class FileAccess { Read, Write };

// The one place where a failure of the system reaches the user's words: the
// error number a file operation failed with as a short Chinese phrase
// ("磁盘已满"). Numbers without a phrase of their own get a general one that
// gives the number; never the system's English text.
[[nodiscard]] QString file_error_text(int error_number, FileAccess access);

// The phrase for a path that holds a folder, a device, a pipe or anything
// else but a regular file, where only a regular file may be replaced.
[[nodiscard]] QString not_a_regular_file_text();

enum class SetAside { Copy, Move };

// The description of a write refused because its file would pass the limit;
// nullopt for a size within it.
[[nodiscard]] std::optional<QString> oversized_file_fault(qint64 bytes);

struct SetAsideCopy {
    QString path;
    // An earlier start set the same content aside already, under `path`:
    // nothing new was made, and the user was told then.
    bool earlier = false;
};

// Moves the file at `path` to "<path>.unreadable-<yyyyMMdd-HHmmss>", or
// copies it to that name with a hash of its content behind it, so that a
// file that stays damaged is copied once, not at every start (a number goes
// behind a name that is taken). Nullopt when that failed.
[[nodiscard]] std::optional<SetAsideCopy> set_aside(const QString& path, SetAside how);

}  // namespace quillix
