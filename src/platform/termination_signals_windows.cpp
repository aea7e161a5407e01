#include "platform/termination_signals.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>

#include <windows.h>

namespace quillix {

namespace {

// The one living instance; read and written on the main thread only.
TerminationSignals* active_instance = nullptr;

}  // namespace

// Sees the messages by which Windows ends the session. They are sent to
// every top-level window, so one end is acted on once; a session whose end
// was called off (WM_ENDSESSION saying no) may end again later.
struct TerminationWatch : public QObject, public QAbstractNativeEventFilter {
    explicit TerminationWatch(TerminationSignals* owner) : QObject(owner), owner_(owner) { }

    bool nativeEventFilter(const QByteArray& event_type, void* message, qintptr*) override
    {
        if (event_type != "windows_generic_MSG" || message == nullptr)
            return false;
        const auto* msg = static_cast<const MSG*>(message);
        if (msg->message == WM_ENDSESSION && msg->wParam == FALSE) {
            ended_ = false;
            return false;
        }
        const bool ending = msg->message == WM_QUERYENDSESSION || msg->message == WM_ENDSESSION;
        if (ending && !ended_) {
            ended_ = true;
            // Before the message is answered: once it has been, the system
            // may end the process at any moment. Qt answers it after this
            // (and lets the session end, since nothing here objects).
            notify(owner_);
        }
        return false;
    }

    static void notify(TerminationSignals* owner) { owner->on_notice(); }

    // Runs on a thread of its own that the system starts for each event.
    static BOOL WINAPI on_console_event(DWORD event)
    {
        QCoreApplication* application = QCoreApplication::instance();
        if (application == nullptr)
            return FALSE;
        // The process ends as soon as this returns for a closed console, a
        // log-off or a shut-down, so it waits for the text to be saved;
        // Ctrl+C and Ctrl+Break leave it running and need not wait.
        const bool interrupt = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT;
        QMetaObject::invokeMethod(
            application,
            [] {
                if (active_instance != nullptr)
                    notify(active_instance);
            },
            interrupt ? Qt::QueuedConnection : Qt::BlockingQueuedConnection);
        return TRUE;
    }

    TerminationSignals* owner_;
    bool ended_ = false;
};

TerminationSignals::TerminationSignals(std::function<void()> on_signal, QObject* parent)
    : QObject(parent), on_signal_(std::move(on_signal))
{
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr)
        return;
    auto* watch = new TerminationWatch(this);
    application->installNativeEventFilter(watch);
    // Only a program with a console gets its events; without one this does
    // no harm.
    ::SetConsoleCtrlHandler(&TerminationWatch::on_console_event, TRUE);
    active_instance = this;
    watch_ = watch;
}

TerminationSignals::~TerminationSignals()
{
    if (!watch_)
        return;
    ::SetConsoleCtrlHandler(&TerminationWatch::on_console_event, FALSE);
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeNativeEventFilter(static_cast<TerminationWatch*>(watch_));
    active_instance = nullptr;
}

void TerminationSignals::on_notice()
{
    if (on_signal_)
        on_signal_();
}

}  // namespace quillix
