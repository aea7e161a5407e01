#pragma once

// The files by which one start of Quillix finds another (a lock and a local
// socket) have names anyone can work out, so they go where no one else can
// make a file: a file planted in a shared folder would keep Quillix from
// starting (a lock) or let a second window open on the same file (a socket).
// Who owns a file, and who may enter a folder, each platform tells its own
// way.

#include <QByteArray>
#include <QString>

#include <optional>

namespace quillix {

// Why a folder may not hold the user's private files.
struct FolderFault {
    enum class Kind {
        Unreachable,  // it cannot be looked at; error_number says why
        NotAFolder,  // a file, or a link (even to a folder)
        OtherOwner,  // another user's
        OpenToOthers,  // others may enter it
    };
    Kind kind = Kind::Unreachable;
    int error_number = 0;
};

// Why `folder` may not hold the user's private files; nullopt
// when it may.
[[nodiscard]] std::optional<FolderFault> private_folder_fault_of(const QString& folder);

// Makes `folder` with no rights for anyone else. One that is there
// already is left as it is, never mended. Gives 0, else the error number.
[[nodiscard]] int make_private_folder(const QString& folder);

// Whether a file at `path` belongs to another user; false when
// there is none. A link is looked at itself unless `follow_links`.
[[nodiscard]] bool is_another_users_file(const QString& path, bool follow_links);

// Removes the file (or link) at `path`. Gives 0, else the error
// number.
[[nodiscard]] int remove_file(const QString& path);

// What names the user in the names of the user's files: two users of one
// machine never share it.
[[nodiscard]] QString user_tag();

// The name a QLocalServer of the user's listens on for `base_name`, whose
// lock file goes into the private `folder`: on Unix a socket file beside the
// lock; on Windows a named pipe, whose names are shared by every session of
// the machine, so that the name carries the session as well.
[[nodiscard]] QString local_channel_name(const QString& folder, const QString& base_name);

// The most bytes the native name of a local channel may have.
[[nodiscard]] qsizetype max_local_socket_path_bytes();

}  // namespace quillix
