/*
 * Answers the private-folder questions with POSIX calls on the encoded path, judging ownership
 * against the effective user and privacy by the group and other permission bits. The fault check
 * uses lstat, so a link is reported as not a folder rather than followed, and the channel name is
 * simply a path inside the given folder.
 */
#include "platform/private_folder.h"

#include <QDir>
#include <QFile>

#include <cerrno>

#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace quillix {

std::optional<FolderFault> private_folder_fault_of(const QString& folder)
{
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0)
        return FolderFault{FolderFault::Kind::Unreachable, errno};
    if (!S_ISDIR(info.st_mode))
        return FolderFault{FolderFault::Kind::NotAFolder, 0};
    if (info.st_uid != ::geteuid())
        return FolderFault{FolderFault::Kind::OtherOwner, 0};
    // 077 covers every group and other bit: a folder with mode 0750 fails here, one with 0700
    // passes.
    if ((info.st_mode & 077) != 0)
        return FolderFault{FolderFault::Kind::OpenToOthers, 0};
    return std::nullopt;
}

int make_private_folder(const QString& folder)
{
    // EEXIST counts as success, so whatever already stands at the path, even a file, gives 0.
    if (::mkdir(QFile::encodeName(folder).constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

bool is_another_users_file(const QString& path, bool follow_links)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat info { };
    const int looked = follow_links ? ::stat(native.constData(), &info) : ::lstat(native.constData(), &info);
    return looked == 0 && info.st_uid != ::geteuid();
}

int remove_file(const QString& path)
{
    return ::unlink(QFile::encodeName(path).constData()) == 0 ? 0 : errno;
}

QString user_tag()
{
    return QString::number(::getuid());
}

QString local_channel_name(const QString& folder, const QString& base_name)
{
    return QDir(folder).filePath(base_name);
}

qsizetype max_local_socket_path_bytes()
{
    // The last byte holds the terminating zero.
    return qsizetype(sizeof(sockaddr_un::sun_path)) - 1;
}

}  // namespace quillix
