#include "platform/foreground.h"

#include <windows.h>

namespace quillix {

void let_peer_take_foreground(qintptr channel_descriptor)
{
    // A local socket's descriptor on Windows is its pipe's handle, which
    // tells the process serving the pipe. Should it not, any process may take
    // the foreground once: the right lapses at the next input anyway.
    ULONG server = 0;
    const auto pipe = reinterpret_cast<HANDLE>(channel_descriptor);
    if (channel_descriptor != -1 && ::GetNamedPipeServerProcessId(pipe, &server) && server != 0)
        ::AllowSetForegroundWindow(server);
    else
        ::AllowSetForegroundWindow(ASFW_ANY);
}

}  // namespace quillix
