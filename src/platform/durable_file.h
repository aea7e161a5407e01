#pragma once

// Replacing a file so that a crash or a power cut leaves either the old
// content or the new one, never a mix: the system calls for it differ by
// platform, and so does the way a folder's entries are made durable.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix {

// Why a file operation failed, and the path it struck (the file behind a
// link, or the folder, may be another path than the one given).
struct FileFault {
    enum class Kind {
        System,  // the system refused; error_number says why
        NotARegularFile,  // a folder, a device, a pipe: only a regular file is replaced
    };
    Kind kind = Kind::System;
    int error_number = 0;
    QString path;
};

// Replaces the file at `path` by `bytes`: a link is followed and
// stays a link, a replaced file keeps its rights, and on any failure the old
// file stays as it was. The new content is written and flushed beside the
// file and renamed over it; where only the file may be written (not its
// folder) it is written in place instead. Nullopt on success.
[[nodiscard]] std::optional<FileFault> replace_file_durably(const QString& path, const QByteArray& bytes);

// Makes the last rename or removal in `folder` durable. Nullopt on
// success.
[[nodiscard]] std::optional<FileFault> sync_folder(const QString& folder);

}  // namespace quillix
