#pragma once

// The ways the system ends a program without its close button end Quillix
// the way that button does, so that the settings and the text are saved: on
// Unix the signals SIGTERM, SIGHUP and SIGINT (a desktop session that ends,
// a `kill`, Ctrl+C in a terminal); on Windows, which has no such signals,
// the end of the session (log-off and shut-down) and the console's Ctrl+C,
// Ctrl+Break and close.

#include <QObject>

#include <functional>

namespace quillix {

// While it lives, each of those calls `on_signal` once it has come, from the
// event loop:
// - Unix: a signal that was ignored when it started stays ignored, and the
//   handlers that were there before come back when it goes. The handler only
//   writes a byte to a pipe (the one thing safe to do inside a signal
//   handler); a socket notifier reads it on the event loop.
// - Windows: the session's end is seen in the window messages that announce
//   it (WM_QUERYENDSESSION, WM_ENDSESSION), and `on_signal` runs before the
//   message is answered, since the system may end the process as soon as it
//   has been. A console's close waits likewise until `on_signal` has run;
//   Ctrl+C only queues it.
// One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> on_signal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the watch could not be set up; the signals then keep their
    // default action.
    [[nodiscard]] bool is_active() const { return watch_ != nullptr; }

private:
    // The platform's side, defined beside its implementation.
    friend struct TerminationWatch;

    void on_notice();

    std::function<void()> on_signal_;
    // What watches for the signals: the platform's own object.
    QObject* watch_ = nullptr;
};

}  // namespace quillix
