/*
 * Reads and opens stored files through a descriptor opened without blocking, then checks with
 * fstat that the very file opened is regular, so a pipe or device put in its place is never waited
 * on. read_regular_file first rejects by the size seen, then reads to end of file into a buffer at
 * most one byte longer than the limit, so a file that grew shows up as that extra byte filled.
 */
#include "platform/regular_file.h"

#include <QFile>

#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillix {

namespace {

// O_NONBLOCK: opening a pipe for reading would otherwise wait for a writer.
int open_for_reading(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}

}  // namespace

RegularFileRead read_regular_file(const QString& path_string, qint64 max_bytes)
{
    const QByteArray path = QFile::encodeName(path_string);
    RegularFileRead file;
    const int fd = open_for_reading(path);
    if (fd < 0) {
        const int error = errno;
        // ENOENT also comes from a link to nothing; lstat tells the two apart, and only when
        // nothing at all is there does the result stay Missing.
        if (error == ENOENT) {
            // A link to nothing is not a missing file.
            struct stat link { };
            if (::lstat(path.constData(), &link) != 0)
                return file;
        }
        file.status = RegularFileRead::Status::Failed;
        file.error_number = error;
        return file;
    }
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        file.status = RegularFileRead::Status::NotAFile;
        return file;
    }
    if (info.st_size > max_bytes) {
        ::close(fd);
        file.status = RegularFileRead::Status::TooLarge;
        return file;
    }
    // Read to the end, not by the size seen: a file that grows meanwhile
    // still stops at the limit.
    QByteArray bytes(static_cast<qsizetype>(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size()) {
            // The buffer never grows past max_bytes + 1: with a limit of 10000 and 10000 bytes
            // read, it grows to 10001, and one more byte read then proves the file too large.
            if (done >= max_bytes + 1)
                break;
            bytes.resize(std::min<qsizetype>(done + 4096, max_bytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        // An interrupted read is tried again rather than reported as a failure.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int error = errno;
            ::close(fd);
            file.status = RegularFileRead::Status::Failed;
            file.error_number = error;
            return file;
        }
        if (got == 0)
            break;
        done += got;
    }
    ::close(fd);
    if (done > max_bytes) {
        file.status = RegularFileRead::Status::TooLarge;
        return file;
    }
    bytes.truncate(done);
    file.status = RegularFileRead::Status::Read;
    file.bytes = std::move(bytes);
    return file;
}

bool open_regular_file(const QString& path, QFile& file)
{
    const int fd = open_for_reading(QFile::encodeName(path));
    if (fd < 0)
        return false;
    struct stat info { };
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return true;
}

}  // namespace quillix
