#pragma once

// SIGTERM, SIGHUP and SIGINT end Quillix the way its close button does, so
// that a desktop session that ends by signal, a `kill` or Ctrl+C in a
// terminal still saves the settings and the text.

#include <QObject>

#include <functional>

class QSocketNotifier;

namespace quillix {

// While it lives, the three signals call `on_signal` from the event loop;
// a signal that was ignored when it started stays ignored, and the handlers
// that were there before come back when it goes. The handler only writes a
// byte to a pipe (the one thing safe to do inside a signal handler); a
// socket notifier reads it on the event loop. One instance at a time.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> on_signal, QObject* parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or the handlers could not be set up; the signals
    // then keep their default action.
    [[nodiscard]] bool is_active() const { return notifier_ != nullptr; }

private:
    void on_readable();

    std::function<void()> on_signal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace quillix
