#include "store/stored_file.h"

#include "platform/error_numbers.h"
#include "platform/regular_file.h"
#include "store/atomic_file.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>

namespace quillix {

namespace {

// The phrase for each error number a file operation here can meet; `read`
// is used for a failed read where it differs from the write's.
struct ErrorPhrase {
    int error_number;
    const char* write;
    const char* read;
};

static const ErrorPhrase ERROR_PHRASES[] = {
    {ENOSPC, "磁盘已满", nullptr},
    {QUOTA_EXCEEDED_ERROR, "磁盘配额已用完", nullptr},
    {EFBIG, "文件太大", nullptr},
    {EACCES, "没有写入权限", "没有读取权限"},
    {EPERM, "没有写入权限", "没有读取权限"},
    {EROFS, "磁盘为只读", nullptr},
    {ENOENT, "所在文件夹不存在", "文件不存在"},
    {ENOTDIR, "路径中有一项不是文件夹", nullptr},
    {EISDIR, "这是一个文件夹", nullptr},
    {ENAMETOOLONG, "文件名太长", nullptr},
    {ELOOP, "符号链接太多或成环", nullptr},
    {EIO, "磁盘读写出错", nullptr},
    {EMFILE, "打开的文件太多", nullptr},
    {ENFILE, "打开的文件太多", nullptr},
    {ENOMEM, "内存不足", nullptr},
    {EBUSY, "文件正被占用", nullptr},
    {ETXTBSY, "文件正被占用", nullptr},
    {EOPNOTSUPP, "磁盘不支持此操作", nullptr},
};

// The hash of a file's content that names its copy: enough hex digits that
// two damaged files never meet. Read in pieces, so a file of 64 MB costs no
// more memory than one of a line; BLAKE2b hashes 70 MB in about 0.2 s, where
// SHA-256 takes 0.5 s (Qt 6.4, one core). Nullopt for anything but a regular
// file that reads.
constexpr int CONTENT_HASH_DIGITS = 16;

std::optional<QByteArray> content_hash(const QString& path)
{
    QFile file;
    if (!open_regular_file(path, file))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex().left(CONTENT_HASH_DIGITS);
}

}  // namespace

QString file_error_text(int error_number, FileAccess access)
{
    for (const ErrorPhrase& phrase : ERROR_PHRASES) {
        if (phrase.error_number != error_number)
            continue;
        const char* text = access == FileAccess::Read && phrase.read ? phrase.read : phrase.write;
        return QString::fromUtf8(text);
    }
    return QStringLiteral("系统错误（错误码 %1）").arg(error_number);
}

QString not_a_regular_file_text()
{
    return QStringLiteral("不是普通文件");
}

StoredFile read_stored_file(const QString& path, qint64 max_bytes)
{
    // Never blocks: a pipe would otherwise hold up start-up.
    RegularFileRead read = read_regular_file(path, max_bytes);
    StoredFile file;
    switch (read.status) {
    case RegularFileRead::Status::Missing:
        file.status = StoredFileStatus::Missing;
        break;
    case RegularFileRead::Status::NotAFile:
        file.status = StoredFileStatus::NotAFile;
        break;
    case RegularFileRead::Status::TooLarge:
        file.status = StoredFileStatus::TooLarge;
        break;
    case RegularFileRead::Status::Failed:
        file.status = StoredFileStatus::Unreadable;
        file.error = file_error_text(read.error_number, FileAccess::Read);
        break;
    case RegularFileRead::Status::Read:
        file.status = StoredFileStatus::Read;
        file.bytes = std::move(read.bytes);
        break;
    }
    return file;
}

std::optional<QString> oversized_file_fault(qint64 bytes)
{
    if (bytes <= MAX_STORED_FILE_BYTES)
        return std::nullopt;
    constexpr qint64 MB = 1024 * 1024;
    return QStringLiteral("内容太大，无法保存：文件将有 %1 MB，而最多只能读回 %2 MB")
        .arg((bytes + MB - 1) / MB)
        .arg(MAX_STORED_FILE_BYTES / MB);
}

std::optional<SetAsideCopy> set_aside(const QString& path, SetAside how)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString base = path + QStringLiteral(".unreadable-") + stamp;
    QString hash_suffix;
    if (how == SetAside::Copy) {
        const std::optional<QByteArray> hash = content_hash(path);
        if (!hash)
            return std::nullopt;
        hash_suffix = u'-' + QString::fromLatin1(*hash);
        const QFileInfo source(path);
        const QStringList pattern{source.fileName() + QStringLiteral(".unreadable-*") + hash_suffix};
        for (const QFileInfo& earlier : source.dir().entryInfoList(pattern, QDir::Files | QDir::Hidden)) {
            if (earlier.size() == source.size())
                return SetAsideCopy{earlier.filePath(), true};
        }
    }
    QString target = base + hash_suffix;
    for (int n = 2; QFile::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = base + u'-' + QString::number(n) + hash_suffix;
    const bool done = how == SetAside::Copy ? QFile::copy(path, target) : QFile::rename(path, target);
    if (!done)
        return std::nullopt;
    (void)sync_directory_of(target);
    return SetAsideCopy{target, false};
}

}  // namespace quillix
