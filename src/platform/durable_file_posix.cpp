#include "platform/durable_file.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <variant>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillix {

namespace {

// As many links as the system itself follows in one path.
constexpr int MAX_LINKS = 40;
// Names tried for the new file before giving up; each is random, so a
// second try fails only when the folder is full of leftovers.
constexpr int TEMPORARY_NAME_TRIES = 100;

FileFault system_fault(int error_number, const QByteArray& path)
{
    return {FileFault::Kind::System, error_number, QFile::decodeName(path)};
}

QByteArray folder_of(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : path.left(slash);
}

// The file that a write to `path` replaces. Links are followed, so that a
// settings file linked from a dotfiles repository is replaced there and the
// link stays a link; a link to nothing gets its file made where it points.
// Gives that path, or the error number that stopped the walk.
std::variant<QByteArray, int> final_path(QByteArray path)
{
    for (int links = 0; links <= MAX_LINKS; ++links) {
        struct stat info { };
        if (::lstat(path.constData(), &info) != 0)
            return errno == ENOENT ? std::variant<QByteArray, int>(path) : errno;
        if (!S_ISLNK(info.st_mode))
            return path;
        char target[PATH_MAX];
        const ssize_t size = ::readlink(path.constData(), target, sizeof target);
        if (size < 0)
            return errno;
        if (size_t(size) == sizeof target)
            return ENAMETOOLONG;
        const QByteArray next(target, size);
        path = next.startsWith('/') ? next : folder_of(path) + '/' + next;
    }
    return ELOOP;
}

bool write_all(int fd, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const ssize_t written = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = EIO;
            return false;
        }
        done += written;
    }
    return true;
}

QByteArray temporary_name(const QByteArray& target)
{
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QByteArray name = target + '.';
    for (int i = 0; i < 6; ++i)
        name += LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))];
    return name;
}

// The new content in a file of its own beside `target`, synced, under a name
// that no one else uses, and with `mode`. Where the system allows it the file
// has no name while it is written, so that a kill in the middle leaves
// nothing behind; it gets one only once it is whole.
std::variant<QByteArray, int> write_beside(const QByteArray& target, const QByteArray& bytes, mode_t mode,
                                           bool keep_mode)
{
#ifdef O_TMPFILE
    const int unnamed = ::open(folder_of(target).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (unnamed >= 0) {
        int error = 0;
        if ((keep_mode && ::fchmod(unnamed, mode) != 0) || !write_all(unnamed, bytes) || ::fsync(unnamed) != 0)
            error = errno;
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(unnamed);
        for (int tries = 0; error == 0 && tries < TEMPORARY_NAME_TRIES; ++tries) {
            const QByteArray name = temporary_name(target);
            if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, name.constData(), AT_SYMLINK_FOLLOW) == 0) {
                ::close(unnamed);
                return name;
            }
            if (errno != EEXIST)
                break;  // no /proc: written again below, under a name from the start
        }
        ::close(unnamed);
        if (error != 0)
            return error;
    } else if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
        return errno;
    }
#endif
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        const QByteArray name = temporary_name(target);
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno == EEXIST)
            continue;
        if (fd < 0)
            return errno;
        int error = 0;
        if ((keep_mode && ::fchmod(fd, mode) != 0) || !write_all(fd, bytes) || ::fsync(fd) != 0)
            error = errno;
        ::close(fd);
        if (error == 0)
            return name;
        ::unlink(name.constData());
        return error;
    }
    return EEXIST;
}

// The new content written over `target` itself, for a file that may be
// written in a folder that may not (a read-only home folder holding a
// writable settings file): no file can be made beside it, and refusing would
// cost the user the text. Space is taken for the whole content first, so a
// full disk fails before a byte of the old file is touched; a kill in the
// middle of the writing can still leave the file damaged.
int write_in_place(const QByteArray& target, const QByteArray& bytes)
{
    const int fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int error = 0;
    const int reserved = bytes.isEmpty() ? 0 : ::posix_fallocate(fd, 0, off_t(bytes.size()));
    if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL)
        error = reserved;
    else if (!write_all(fd, bytes) || ::ftruncate(fd, off_t(bytes.size())) != 0 || ::fsync(fd) != 0)
        error = errno;
    ::close(fd);
    return error;
}

bool is_refused_right(int error)
{
    return error == EACCES || error == EPERM;
}

}  // namespace

std::optional<FileFault> replace_file_durably(const QString& path, const QByteArray& bytes)
{
    const QByteArray given = QFile::encodeName(path);
    const std::variant<QByteArray, int> resolved = final_path(given);
    if (const int* error = std::get_if<int>(&resolved))
        return system_fault(*error, given);
    const QByteArray& target = std::get<QByteArray>(resolved);

    // Only a regular file is replaced: a rename over a device node, a pipe or
    // a socket (behind a link, as root) would put a file in its place.
    struct stat old { };
    const bool exists = ::stat(target.constData(), &old) == 0;
    if (!exists && errno != ENOENT)
        return system_fault(errno, target);
    if (exists && !S_ISREG(old.st_mode))
        return FileFault{FileFault::Kind::NotARegularFile, 0, QFile::decodeName(target)};
    // The rename would replace a file that may not be written all the same.
    if (exists && ::access(target.constData(), W_OK) != 0)
        return system_fault(errno, target);

    // A new file gets the usual rights; a replaced one keeps its own.
    const mode_t mode = exists ? (old.st_mode & 07777) : 0666;
    const std::variant<QByteArray, int> written = write_beside(target, bytes, mode, exists);
    if (const int* error = std::get_if<int>(&written)) {
        if (!exists || !is_refused_right(*error))
            return system_fault(*error, target);
        if (const int in_place = write_in_place(target, bytes); in_place != 0)
            return system_fault(in_place, target);
        return std::nullopt;
    }
    const QByteArray& temporary = std::get<QByteArray>(written);
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temporary.constData());
        return system_fault(error, target);
    }
    return sync_folder(QFileInfo(QFile::decodeName(target)).absolutePath());
}

std::optional<FileFault> sync_folder(const QString& folder_path)
{
    const QByteArray folder = QFile::encodeName(folder_path);
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return system_fault(errno, folder);
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return system_fault(error, folder);
    return std::nullopt;
}

}  // namespace quillix
