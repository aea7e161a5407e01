/*
 * Windows conventions: lines end in CR LF, and the system encoding gets a fixed display name.
 */
#include "platform/system_text.h"

namespace quillix {

QString native_line_end()
{
    return QStringLiteral("\r\n");
}

QString system_encoding_name()
{
    return QStringLiteral("ANSI 代码页");
}

}  // namespace quillix
