#include "platform/durable_file.h"

#include "platform/system_calls_windows.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <variant>

namespace quillix {

using windows::error_number_of;
using windows::wide_path;

namespace {

// Names tried for the new file before giving up; each is random, so a
// second try fails only when the folder is full of leftovers.
constexpr int TEMPORARY_NAME_TRIES = 100;
// Antivirus and backup programs open a file that has just changed for a
// moment, without letting anyone else delete or replace it: the replacement
// is tried again a few times before the user is told.
constexpr int LOCKED_TRIES = 5;
constexpr DWORD LOCKED_RETRY_MS = 100;
// WriteFile takes at most this many bytes at a time.
constexpr qsizetype MAX_WRITE_BYTES = 1 << 30;

FileFault system_fault(DWORD error, const QString& path)
{
    return {FileFault::Kind::System, error_number_of(error), QDir::toNativeSeparators(path)};
}

bool is_briefly_locked(DWORD error)
{
    return error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION || error == ERROR_ACCESS_DENIED
        || error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_USER_MAPPED_FILE;
}

// The file a write to `given` replaces: a symbolic link is followed, so that
// it stays a link to the new content. Everything else is the path as given.
struct Target {
    QString path;
    bool exists = false;
    DWORD attributes = 0;
};

std::variant<Target, DWORD> examine(const QString& given)
{
    Target target{given, false, 0};
    const std::wstring native = wide_path(given);
    const DWORD own = ::GetFileAttributesW(native.c_str());
    if (own == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return target;  // a missing folder is told when the file cannot be made
        return error;
    }
    // No access is asked for: the handle serves to look at what is there,
    // which a file held open by another program allows as well.
    const HANDLE handle = ::CreateFileW(native.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = ::GetLastError();
        // A link to nothing: the file is made in its place.
        if ((own & FILE_ATTRIBUTE_REPARSE_POINT) != 0 && (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND))
            return target;
        return error;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    const DWORD type = ::GetFileType(handle);
    if ((own & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        std::wstring final_path(32768, L'\0');
        const DWORD size = ::GetFinalPathNameByHandleW(handle, final_path.data(), DWORD(final_path.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (size > 0 && size < final_path.size()) {
            final_path.resize(size);
            target.path = windows::user_path(final_path);
        }
    }
    const DWORD error = known ? 0 : ::GetLastError();
    ::CloseHandle(handle);
    if (!known)
        return error;
    target.exists = true;
    // A device ("NUL", "COM1") reads as no disk file.
    target.attributes = type == FILE_TYPE_DISK ? info.dwFileAttributes : FILE_ATTRIBUTE_DEVICE;
    return target;
}

bool write_all(HANDLE handle, const QByteArray& bytes)
{
    for (qsizetype done = 0; done < bytes.size();) {
        const DWORD chunk = DWORD(std::min(bytes.size() - done, MAX_WRITE_BYTES));
        DWORD written = 0;
        if (!::WriteFile(handle, bytes.constData() + done, chunk, &written, nullptr))
            return false;
        if (written == 0) {
            ::SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += written;
    }
    return true;
}

QString temporary_name(const QString& target)
{
    static constexpr char LETTERS[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = target + u'.';
    for (int i = 0; i < 6; ++i)
        name += QLatin1Char(LETTERS[QRandomGenerator::global()->bounded(int(sizeof LETTERS - 1))]);
    return name;
}

// Whether a handle's file goes when the handle closes: set while the new file
// is written, so that a kill in the middle leaves nothing behind.
bool set_delete_on_close(HANDLE handle, bool delete_it)
{
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = delete_it ? TRUE : FALSE;
    return ::SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// The new content in a file of its own beside `target`, flushed to the disk,
// under a name that no one else uses.
std::variant<QString, DWORD> write_beside(const QString& target, const QByteArray& bytes)
{
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        const QString name = temporary_name(target);
        const HANDLE handle = ::CreateFileW(wide_path(name).c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                            FILE_ATTRIBUTE_NORMAL, nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            const DWORD error = ::GetLastError();
            if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS)
                continue;
            return error;
        }
        const bool doomed = set_delete_on_close(handle, true);
        DWORD error = 0;
        if (!write_all(handle, bytes) || !::FlushFileBuffers(handle))
            error = ::GetLastError();
        if (error == 0 && doomed && !set_delete_on_close(handle, false))
            error = ::GetLastError();
        ::CloseHandle(handle);
        if (error == 0)
            return name;
        if (!doomed)
            ::DeleteFileW(wide_path(name).c_str());
        return error;
    }
    return DWORD(ERROR_FILE_EXISTS);
}

// The new content written over `target` itself, for a file that may be
// written in a folder where no file may be made: refusing would cost the
// user the text. The file is first made as long as the new content, so a
// full disk fails before a byte of the old content is touched; a kill in the
// middle of the writing can still leave the file damaged.
DWORD write_in_place(const QString& target, const QByteArray& bytes)
{
    const HANDLE handle = ::CreateFileW(wide_path(target).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    LARGE_INTEGER size{};
    size.QuadPart = bytes.size();
    LARGE_INTEGER start{};
    DWORD error = 0;
    if (!::SetFilePointerEx(handle, size, nullptr, FILE_BEGIN) || !::SetEndOfFile(handle)
        || !::SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) || !write_all(handle, bytes)
        || !::SetEndOfFile(handle) || !::FlushFileBuffers(handle))
        error = ::GetLastError();
    ::CloseHandle(handle);
    return error;
}

// Puts the new file in the place of `target`. ReplaceFile keeps the replaced
// file's rights, attributes and creation time; MoveFileEx with write-through
// serves a new file, and a file system without ReplaceFile.
DWORD move_into_place(const QString& temporary, const QString& target, bool exists)
{
    const std::wstring from = wide_path(temporary);
    const std::wstring to = wide_path(target);
    DWORD error = 0;
    for (int tries = 1;; ++tries) {
        if (exists && ::ReplaceFileW(to.c_str(), from.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                                     nullptr))
            return 0;
        if (!exists || !is_briefly_locked(::GetLastError())) {
            if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                return 0;
        }
        error = ::GetLastError();
        if (!is_briefly_locked(error) || tries == LOCKED_TRIES)
            return error;
        ::Sleep(LOCKED_RETRY_MS);
    }
}

}  // namespace

std::optional<FileFault> replace_file_durably(const QString& given, const QByteArray& bytes)
{
    const std::variant<Target, DWORD> examined = examine(given);
    if (const DWORD* error = std::get_if<DWORD>(&examined))
        return system_fault(*error, given);
    const Target& target = std::get<Target>(examined);

    // Only a regular file is replaced: a folder or a device is left alone.
    if (target.exists && (target.attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE)) != 0)
        return FileFault{FileFault::Kind::NotARegularFile, 0, QDir::toNativeSeparators(target.path)};
    // A read-only file would be replaced all the same by a rename.
    if (target.exists && (target.attributes & FILE_ATTRIBUTE_READONLY) != 0)
        return system_fault(ERROR_ACCESS_DENIED, target.path);

    const std::variant<QString, DWORD> written = write_beside(target.path, bytes);
    if (const DWORD* error = std::get_if<DWORD>(&written)) {
        if (!target.exists || *error != ERROR_ACCESS_DENIED)
            return system_fault(*error, target.path);
        for (int tries = 1;; ++tries) {
            const DWORD in_place = write_in_place(target.path, bytes);
            if (in_place == 0)
                return std::nullopt;
            if (!is_briefly_locked(in_place) || tries == LOCKED_TRIES)
                return system_fault(in_place, target.path);
            ::Sleep(LOCKED_RETRY_MS);
        }
    }
    const QString& temporary = std::get<QString>(written);
    if (const DWORD error = move_into_place(temporary, target.path, target.exists); error != 0) {
        ::DeleteFileW(wide_path(temporary).c_str());
        return system_fault(error, target.path);
    }
    return std::nullopt;
}

std::optional<FileFault> sync_folder(const QString& folder)
{
    const std::wstring native = wide_path(folder);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return system_fault(::GetLastError(), folder);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return system_fault(ERROR_DIRECTORY, folder);
    // NTFS writes a folder's entries through its journal, and the moves here
    // are written through already. Flushing the folder itself needs a handle
    // with write access to it, which not every user is given; where it is,
    // the flush is asked for, and where not, the journal is all there is.
    const HANDLE handle = ::CreateFileW(native.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    ::FlushFileBuffers(handle);
    ::CloseHandle(handle);
    return std::nullopt;
}

}  // namespace quillix
