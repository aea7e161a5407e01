/*
 * A self-pipe turns SIGTERM, SIGHUP and SIGINT into an event-loop callback. The handler only
 * writes the signal's byte to the pipe. A QSocketNotifier on the read end then calls on_readable,
 * which drains the pipe and runs on_signal_. The state is file-wide, so only one instance should
 * be alive at a time.
 */
#include "app/termination_signals.h"

#include <QSocketNotifier>

#include <array>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <unistd.h>

namespace quillix {

namespace {

constexpr std::array<int, 3> SIGNALS = {SIGTERM, SIGHUP, SIGINT};

// Written by the handler, read by the notifier: [0] read end, [1] write end.
int signal_pipe[2] = {-1, -1};

extern "C" void on_termination_signal(int signal_number)
{
    // errno is saved because write may change it, and the code the signal interrupted may still
    // read it.
    const int saved_errno = errno;
    const char byte = static_cast<char>(signal_number);
    // A full pipe already holds a wake-up; a lost byte loses nothing.
    [[maybe_unused]] const ssize_t written = ::write(signal_pipe[1], &byte, 1);
    errno = saved_errno;
}

}  // namespace

TerminationSignals::TerminationSignals(std::function<void()> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal))
{
    // If pipe2 fails, no handler is installed and notifier_ stays null. The default signal actions
    // then remain.
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    // SA_RESTART lets most system calls interrupted by these signals resume instead of failing
    // with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal_number : SIGNALS)
        sigaction(signal_number, &action, nullptr);
    notifier_ = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::on_readable);
}

TerminationSignals::~TerminationSignals()
{
    if (!notifier_)
        return;
    // Default actions are restored before the pipe is closed, so the handler can never write to a
    // closed or reused descriptor.
    struct sigaction action { };
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (const int signal_number : SIGNALS)
        sigaction(signal_number, &action, nullptr);
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

void TerminationSignals::on_readable()
{
    char bytes[64];
    // The pipe is non-blocking, so this loop ends once it is empty. Several signals that arrive
    // together lead to one call.
    while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) { }
    if (on_signal_)
        on_signal_();
}

}  // namespace quillix
