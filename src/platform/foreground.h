#pragma once

// Bringing a window to the front on behalf of another process. A later start
// of Quillix asks the first one to show its window; on Windows the system
// lets only the process the user just started take the foreground, so that
// one must hand the right over, or the first window only flashes in the
// taskbar. Elsewhere the window manager decides, and there is nothing to do.

#include <QtGlobal>

namespace quillix {

// Lets the process at the other end of the connected local channel whose
// native handle is `channel_descriptor` (QLocalSocket::socketDescriptor())
// bring its window to the front.
void let_peer_take_foreground(qintptr channel_descriptor);

}  // namespace quillix
