#pragma once

// What the Windows implementations of the platform share: paths in the form
// the wide-character calls take, the system's error codes told as the C
// library's error numbers, and the current user.

#include <QString>

#include <string>

#include <windows.h>

namespace quillix::windows {

// The error number (errno) by which the rest of Quillix words `error`, a
// code of GetLastError(): an error number of the file's own where one fits,
// EIO where none does.
[[nodiscard]] int error_number_of(DWORD error);

// `path` for the wide-character calls: absolute, cleaned, with backslashes,
// and with the "\\?\" prefix when it is longer than the old 260-character
// limit (which that prefix lifts). A pipe's or device's name is left alone.
[[nodiscard]] std::wstring wide_path(const QString& path);

// A path the system gave back ("\\?\C:\…") as the user knows it ("C:\…").
[[nodiscard]] QString user_path(const std::wstring& path);

// The security identifier of the user this process runs as, as text
// ("S-1-5-21-…"); empty if the system does not tell it.
[[nodiscard]] QString current_user_sid();

// Whether `sid` stands for the user this process runs as.
[[nodiscard]] bool is_current_user(PSID sid);

// Whether `sid` is one of the system's own accounts, which may do anything
// on the machine anyway: LocalSystem and the Administrators group.
[[nodiscard]] bool is_system_account(PSID sid);

}  // namespace quillix::windows
