#pragma once

// The user's home folder, where the settings file lives. Each system names
// it its own way: HOME on Unix, USERPROFILE on Windows (where Qt asks the
// account's profile first, which an environment set for one run, a test's
// or a portable setup's, cannot change).

#include <QString>

namespace quillix {

// The absolute path of the user's home folder, with '/' separators.
[[nodiscard]] QString home_folder();

}  // namespace quillix
