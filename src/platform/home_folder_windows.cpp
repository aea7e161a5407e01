#include "platform/home_folder.h"

#include <QDir>
#include <QFileInfo>

namespace quillix {

QString home_folder()
{
    // The folder that %USERPROFILE% names, as the user and their scripts
    // know it; Qt asks the account's profile first, which a profile moved
    // by the administrator, a portable setup or a test's own folder leaves
    // behind. The profile serves when the variable is unset or names no
    // folder.
    const QString profile = qEnvironmentVariable("USERPROFILE");
    if (QDir::isAbsolutePath(profile) && QFileInfo(profile).isDir())
        return QDir::fromNativeSeparators(QDir::cleanPath(profile));
    return QDir::homePath();
}

}  // namespace quillix
