#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix {

// Replaces the file at `path` by `bytes` atomically and durably: on any
// failure the old file stays as it was. A link is followed and stays a link;
// only a regular file is replaced, or a new one made. Gives nullopt on
// success, else the description of the failure in the user's words, naming
// the file.
[[nodiscard]] std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes);

// Makes the last rename or removal in the folder of `path` durable: a file's
// own sync covers its content, not its entry in the folder, and a power cut
// could otherwise bring the old file back. Gives nullopt on success, else the
// description of the failure.
[[nodiscard]] std::optional<QString> sync_directory_of(const QString& path);

}  // namespace quillix
