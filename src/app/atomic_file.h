#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix {

// Replaces the file at `path` by `bytes` atomically: on any failure the old
// file stays as it was. Gives nullopt on success, else the description of the
// failure, naming the path.
[[nodiscard]] std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes);

}  // namespace quillix
