#include "platform/system_text.h"

namespace quillix {

QString native_line_end()
{
    return QStringLiteral("\n");
}

QString system_encoding_name()
{
    // Qt takes the system encoding of every Unix to be UTF-8.
    return QStringLiteral("UTF-8");
}

}  // namespace quillix
