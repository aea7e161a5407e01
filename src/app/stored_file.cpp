/*
 * read_stored_file checks the path with open and fstat before reading and never trusts the size it
 * saw. It reads in a loop that stops one byte past the limit, which tells a growing file apart
 * from one that fits. oversized_file_fault phrases the limit in whole megabytes. set_aside picks a
 * free timestamped name next to the file and copies or renames the file there.
 */
#include "app/stored_file.h"

#include "app/atomic_file.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillix {

StoredFile read_stored_file(const QString& path, qint64 max_bytes)
{
    StoredFile file;
    const QByteArray native = QFile::encodeName(path);
    // O_NONBLOCK: opening a pipe for reading would otherwise wait for a
    // writer, and start-up with it.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        // ENOENT on a path that lstat can still see is a link to nothing. That case falls through
        // to Unreadable. When lstat fails too, the file keeps its default Missing status.
        if (error == ENOENT) {
            // A link to nothing is not a missing file.
            struct stat link { };
            if (::lstat(native.constData(), &link) != 0)
                return file;
        }
        file.status = StoredFileStatus::Unreadable;
        file.error = QString::fromLocal8Bit(std::strerror(error));
        return file;
    }
    struct stat info { };
    // fstat runs on the opened descriptor, so the check applies to what was actually opened,
    // including a target behind a link.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        file.status = StoredFileStatus::NotAFile;
        return file;
    }
    if (info.st_size > max_bytes) {
        ::close(fd);
        file.status = StoredFileStatus::TooLarge;
        return file;
    }
    // Read to the end, not by the size seen: a file that grows meanwhile
    // still stops at the limit.
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // The buffer grows in 4096-byte steps, capped at max_bytes + 1. For example, with a
            // limit of 10 and a size of 10: after 10 bytes the buffer grows to 11. End of file
            // then breaks the loop, while one more byte gives done = 11, which is TooLarge.
            if (done >= max_bytes + 1)
                break;
            bytes.resize(std::min<qsizetype>(done + 4096, max_bytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        // A read interrupted by a signal is simply retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            file.status = StoredFileStatus::Unreadable;
            file.error = QString::fromLocal8Bit(std::strerror(error));
            return file;
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    if (done > max_bytes) {
        file.status = StoredFileStatus::TooLarge;
        return file;
    }
    // The file may have shrunk since fstat, so the buffer is cut to the bytes actually read.
    bytes.truncate(done);
    file.status = StoredFileStatus::Read;
    file.bytes = std::move(bytes);
    return file;
}

std::optional<QString> oversized_file_fault(qint64 bytes)
{
    if (bytes <= MAX_STORED_FILE_BYTES)
        return std::nullopt;
    constexpr qint64 MB = 1024 * 1024;
    // Both numbers are rounded up to whole megabytes. For example, 1.5 MB shows as 2 MB.
    return QStringLiteral("the text is too large to be kept: its file would take %1 MB, and at most %2 MB are read back")
        .arg((bytes + MB - 1) / MB)
        .arg(MAX_STORED_FILE_BYTES / MB);
}

std::optional<QString> set_aside(const QString& path, SetAside how)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString target = base;
    // Suffixes try base, then base-2, base-3 and so on. The isSymLink check catches a dangling
    // link, which QFile::exists reports as absent.
    for (int n = 2; QFile::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + u'-' + QString::number(n);
    const bool done = how == SetAside::Copy ? QFile::copy(path, target) : QFile::rename(path, target);
    if (!done)
        return std::nullopt;
    (void)sync_directory_of(target);
    return target;
}

}  // namespace quillix
