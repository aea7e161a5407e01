#include "platform/foreground.h"

namespace quillix {

void let_peer_take_foreground(qintptr)
{
    // X11 and Wayland window managers weigh a request to raise a window by
    // their own rules; no right can be handed over from here.
}

}  // namespace quillix
