/*
 * Turns the platform's faults from durably replacing a file or syncing its folder into one message
 * each, naming the path in native separators.
 */
#include "store/atomic_file.h"

#include "platform/durable_file.h"
#include "store/stored_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace quillix {

namespace {

// "<reason>（<path>）": a failure names the file it struck.
QString describe(const FileFault& fault)
{
    // Any kind but NotARegularFile is described by its error number as a write failure.
    const QString reason = fault.kind == FileFault::Kind::NotARegularFile
                               ? not_a_regular_file_text()
                               : file_error_text(fault.error_number, FileAccess::Write);
    return QStringLiteral("%1（%2）").arg(reason, QDir::toNativeSeparators(fault.path));
}

}  // namespace

std::optional<QString> write_file_atomically(const QString& path, const QByteArray& bytes)
{
    if (const std::optional<FileFault> fault = replace_file_durably(path, bytes))
        return describe(*fault);
    return std::nullopt;
}

std::optional<QString> sync_directory_of(const QString& path)
{
    // The absolute path makes a bare file name sync the current folder.
    if (const std::optional<FileFault> fault = sync_folder(QFileInfo(path).absolutePath()))
        return describe(*fault);
    return std::nullopt;
}

}  // namespace quillix
