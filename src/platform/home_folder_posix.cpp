#include "platform/home_folder.h"

#include <QDir>

namespace quillix {

QString home_folder()
{
    // Qt reads HOME, and falls back on the account's entry when it is unset.
    return QDir::homePath();
}

}  // namespace quillix
