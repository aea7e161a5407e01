#include "app/atomic_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace quillix {

namespace {

QString with_path(const QString& error, const QString& path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (error.contains(native) || error.contains(path))
        return error;
    return QStringLiteral("%1 (%2)").arg(error, native);
}

}  // namespace

std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes)
{
    // QSaveFile writes a temporary file beside the target, syncs it and
    // renames it over the old one on commit, so a failure at any point leaves
    // the old file. Unbuffered: in Qt 6.4 a write error met while commit()
    // flushes Qt's own buffer (a full disk) is lost and commit() renames the
    // truncated file into place; written directly, every error reaches
    // write() and stops commit().
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return with_path(file.errorString(), path);
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            const QString write_error = file.errorString();
            file.cancelWriting();
            file.commit();  // discards the temporary file
            return with_path(write_error, path);
        }
        done += written;
    }
    if (!file.commit())
        return with_path(file.errorString(), path);
    return sync_directory_of(path);
}

std::optional<QString> sync_directory_of(const QString& path)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return with_path(QString::fromLocal8Bit(std::strerror(errno)), QFile::decodeName(folder));
    const int synced = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    if (synced != 0)
        return with_path(QString::fromLocal8Bit(std::strerror(error)), QFile::decodeName(folder));
    return std::nullopt;
}

}  // namespace quillix
