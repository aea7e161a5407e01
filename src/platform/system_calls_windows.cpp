/*
 * Turns the system's error codes, paths and user token into the forms the rest of the program
 * uses. error_number_of maps a GetLastError code to an errno value, and EIO covers any code it
 * does not list. wide_path and user_path work in opposite directions: the first adds the long-path
 * prefix on the way in, the second strips it from paths the system gives back. current_user_sid
 * and is_current_user read the process token again on each call through token_user, so nothing is
 * kept between calls.
 */
#include "platform/system_calls_windows.h"

#include "platform/error_numbers.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <memory>
#include <vector>

#include <sddl.h>

namespace quillix::windows {

namespace {

// Paths this long and longer get the prefix: a folder's own path must leave
// room for an 8.3 file name inside the 260 characters.
constexpr qsizetype LONG_PATH_CHARS = 248;
// ERROR_DISK_QUOTA_EXCEEDED, which MinGW's headers lack.
constexpr DWORD DISK_QUOTA_EXCEEDED = 1295;

std::wstring to_wide(const QString& text)
{
    return text.toStdWString();
}

// The token of this process's user, whole; empty if it cannot be read.
std::vector<unsigned char> token_user()
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    // The first call only asks for the size: with no buffer it fails and sets size to what
    // TokenUser needs.
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    // size stays 0 when the first call failed for another reason, and an empty buffer is the one
    // sign of failure callers check.
    if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        buffer.clear();
    ::CloseHandle(token);
    return buffer;
}

bool is_well_known(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    // A null sid never reaches IsWellKnownSid and simply matches nothing.
    return sid != nullptr && ::IsWellKnownSid(sid, type);
}

}  // namespace

int error_number_of(DWORD error)
{
    // Any code not listed falls to EIO, so a new mapping must be added as a case. A missing share
    // (ERROR_BAD_NET_NAME) gives ENOENT, just like a missing file.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_PRIVILEGE_NOT_HELD:
        return EACCES;
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
    case ERROR_USER_MAPPED_FILE:
        return EBUSY;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case DISK_QUOTA_EXCEEDED:
        return QUOTA_EXCEEDED_ERROR;
    case ERROR_FILE_TOO_LARGE:
        return EFBIG;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_BUFFER_OVERFLOW:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_CANT_RESOLVE_FILENAME:
        return ELOOP;
    case ERROR_TOO_MANY_OPEN_FILES:
        return EMFILE;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_NOT_SUPPORTED:
    case ERROR_INVALID_FUNCTION:
        return EOPNOTSUPP;
    case ERROR_INVALID_NAME:
        return EINVAL;
    default:
        return EIO;
    }
}

std::wstring wide_path(const QString& path)
{
    // Pipes ("\\.\pipe\…") and paths already in the long form stay as given.
    if (path.startsWith(QLatin1String("\\\\")) && path.size() > 3
        && (path[2] == u'.' || path[2] == u'?') && path[3] == u'\\')
        return to_wide(path);
    // absoluteFilePath resolves a relative path against the current directory, and cleanPath
    // removes "." and ".." parts. For example, "a/../b.txt" run in C:/work becomes C:\work\b.txt.
    const QString native = QDir::toNativeSeparators(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    // At 248 characters and above the prefix is added, so a path of exactly 248 gets it.
    if (native.size() < LONG_PATH_CHARS)
        return to_wide(native);
    // The prefix turns off the system's own cleaning, which QDir::cleanPath
    // did instead.
    if (native.startsWith(QLatin1String("\\\\")))
        return to_wide(QStringLiteral("\\\\?\\UNC\\") + native.mid(2));
    // A drive path takes the plain prefix, so C:\x becomes \\?\C:\x. The UNC case above drops the
    // two leading backslashes, so \\srv\share becomes \\?\UNC\srv\share.
    return to_wide(QStringLiteral("\\\\?\\") + native);
}

QString user_path(const std::wstring& path)
{
    QString text = QString::fromStdWString(path);
    // The UNC form is tested first, since it also begins with the shorter prefix. mid(8) drops the
    // eight characters of \\?\UNC\.
    if (text.startsWith(QLatin1String("\\\\?\\UNC\\")))
        return QStringLiteral("\\\\") + text.mid(8);
    if (text.startsWith(QLatin1String("\\\\?\\")))
        return text.mid(4);
    // A path with neither prefix, such as \\.\pipe\name, comes back unchanged.
    return text;
}

QString current_user_sid()
{
    std::vector<unsigned char> user = token_user();
    if (user.empty())
        return {};
    LPWSTR text = nullptr;
    // Sid points inside the same buffer, so user must stay alive here. The text that
    // ConvertSidToStringSidW allocates is freed with LocalFree.
    if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
        return {};
    const QString sid = QString::fromWCharArray(text);
    ::LocalFree(text);
    return sid;
}

bool is_current_user(PSID sid)
{
    std::vector<unsigned char> user = token_user();
    // A null sid or an unreadable token gives false without calling EqualSid.
    return sid != nullptr && !user.empty() && ::EqualSid(sid, reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

bool is_system_account(PSID sid)
{
    // A null sid matches neither account.
    return is_well_known(sid, WinLocalSystemSid) || is_well_known(sid, WinBuiltinAdministratorsSid);
}

}  // namespace quillix::windows
