#include "platform/private_folder.h"

#include "platform/system_calls_windows.h"

#include <QDir>

#include <aclapi.h>
#include <sddl.h>

namespace quillix {

using windows::error_number_of;
using windows::wide_path;

namespace {

// What lets someone put a file into a folder, or take the folder over.
constexpr ACCESS_MASK PLANTING_RIGHTS = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD | DELETE
    | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Whether anyone but the user (and the system's own accounts, which may do
// anything anyway) may put files into the folder whose access list is
// `dacl`. No list at all lets everyone in.
bool is_open_to_others(PACL dacl)
{
    if (dacl == nullptr)
        return true;
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
        void* entry = nullptr;
        if (!::GetAce(dacl, i, &entry))
            return true;
        const auto* header = static_cast<ACE_HEADER*>(entry);
        // Entries only handed down to what the folder will hold are not the
        // folder's own.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE) != 0)
            continue;
        const auto* allowed = static_cast<ACCESS_ALLOWED_ACE*>(entry);
        PSID sid = const_cast<DWORD*>(&allowed->SidStart);
        if ((allowed->Mask & PLANTING_RIGHTS) == 0 || windows::is_current_user(sid) || windows::is_system_account(sid))
            continue;
        return true;
    }
    return false;
}

// The owner of the file or folder at `path` (a link itself unless
// `follow_links`), as its security descriptor, which the caller frees with
// LocalFree; the error code when it cannot be read.
DWORD read_security(const QString& path, bool follow_links, SECURITY_INFORMATION wanted, PSID* owner, PACL* dacl,
                    PSECURITY_DESCRIPTOR* descriptor)
{
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow_links ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    const HANDLE handle = ::CreateFileW(wide_path(path).c_str(), READ_CONTROL,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                        flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return ::GetLastError();
    const DWORD error = ::GetSecurityInfo(handle, SE_FILE_OBJECT, wanted, owner, nullptr, dacl, nullptr, descriptor);
    ::CloseHandle(handle);
    return error;
}

bool is_pipe_name(const QString& path)
{
    return path.startsWith(QLatin1String("\\\\.\\pipe\\"), Qt::CaseInsensitive);
}

}  // namespace

std::optional<FolderFault> private_folder_fault_of(const QString& folder)
{
    const DWORD attributes = ::GetFileAttributesW(wide_path(folder).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FolderFault{FolderFault::Kind::Unreachable, error_number_of(::GetLastError())};
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0 || (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return FolderFault{FolderFault::Kind::NotAFolder, 0};
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (const DWORD error = read_security(folder, false, OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION,
                                          &owner, &dacl, &descriptor);
        error != ERROR_SUCCESS)
        return FolderFault{FolderFault::Kind::Unreachable, error_number_of(error)};
    std::optional<FolderFault> fault;
    // A folder made by the user running as administrator belongs to the
    // Administrators group; it is the user's all the same.
    if (!windows::is_current_user(owner) && !windows::is_system_account(owner))
        fault = FolderFault{FolderFault::Kind::OtherOwner, 0};
    else if (is_open_to_others(dacl))
        fault = FolderFault{FolderFault::Kind::OpenToOthers, 0};
    ::LocalFree(descriptor);
    return fault;
}

int make_private_folder(const QString& folder)
{
    // The user, the system and the administrators only, and nothing handed
    // down from the folder above.
    const QString sid = windows::current_user_sid();
    if (sid.isEmpty())
        return EACCES;
    const std::wstring rules =
        QStringLiteral("D:P(A;OICI;FA;;;%1)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)").arg(sid).toStdWString();
    SECURITY_ATTRIBUTES security{};
    security.nLength = sizeof security;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(rules.c_str(), SDDL_REVISION_1,
                                                                &security.lpSecurityDescriptor, nullptr))
        return error_number_of(::GetLastError());
    const bool made = ::CreateDirectoryW(wide_path(folder).c_str(), &security) != 0;
    const DWORD error = made ? 0 : ::GetLastError();
    ::LocalFree(security.lpSecurityDescriptor);
    if (!made && error != ERROR_ALREADY_EXISTS)
        return error_number_of(error);
    return 0;
}

bool is_another_users_file(const QString& path, bool follow_links)
{
    // A pipe keeps others out by its own access list; opening one to look
    // would take a connection from its server.
    if (is_pipe_name(path))
        return false;
    if (::GetFileAttributesW(wide_path(path).c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (read_security(path, follow_links, OWNER_SECURITY_INFORMATION, &owner, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    const bool others = !windows::is_current_user(owner) && !windows::is_system_account(owner);
    ::LocalFree(descriptor);
    return others;
}

int remove_file(const QString& path)
{
    return ::DeleteFileW(wide_path(path).c_str()) ? 0 : error_number_of(::GetLastError());
}

QString user_tag()
{
    // The security identifier names the user across the machine and the
    // domain; a user name would not (two domains may have the same one).
    const QString sid = windows::current_user_sid();
    return sid.isEmpty() ? qEnvironmentVariable("USERNAME") : sid;
}

QString local_channel_name(const QString&, const QString& base_name)
{
    // Named pipes live in one namespace for the whole machine, not in a
    // folder: the session goes into the name, so that a user logged on twice
    // (a remote desktop beside the console) has a window in each session.
    DWORD session = 0;
    if (!::ProcessIdToSessionId(::GetCurrentProcessId(), &session))
        session = 0;
    return QStringLiteral("\\\\.\\pipe\\%1-%2").arg(base_name, QString::number(session));
}

qsizetype max_local_socket_path_bytes()
{
    // A pipe's whole name, "\\.\pipe\" included.
    return 256;
}

}  // namespace quillix
