#include "platform/termination_signals.h"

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

// What each signal did before, put back when the instance goes; a signal the
// caller ignored (`nohup` ignores SIGHUP) is left ignored and not taken.
struct PreviousAction {
    struct sigaction action;
    bool taken;
};
std::array<PreviousAction, SIGNALS.size()> previous_actions{};

extern "C" void on_termination_signal(int signal_number)
{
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
    if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    struct sigaction action { };
    action.sa_handler = on_termination_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        PreviousAction& previous = previous_actions[i];
        previous.taken = false;
        if (sigaction(SIGNALS[i], nullptr, &previous.action) != 0 || previous.action.sa_handler == SIG_IGN)
            continue;
        previous.taken = sigaction(SIGNALS[i], &action, nullptr) == 0;
    }
    auto* notifier = new QSocketNotifier(signal_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, &TerminationSignals::on_notice);
    watch_ = notifier;
}

TerminationSignals::~TerminationSignals()
{
    if (!watch_)
        return;
    for (std::size_t i = 0; i < SIGNALS.size(); ++i) {
        if (previous_actions[i].taken)
            sigaction(SIGNALS[i], &previous_actions[i].action, nullptr);
    }
    ::close(signal_pipe[0]);
    ::close(signal_pipe[1]);
    signal_pipe[0] = signal_pipe[1] = -1;
}

void TerminationSignals::on_notice()
{
    char bytes[64];
    while (::read(signal_pipe[0], bytes, sizeof bytes) > 0) { }
    if (on_signal_)
        on_signal_();
}

}  // namespace quillix
