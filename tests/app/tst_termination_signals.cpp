// The signal handlers the window installs leave the caller's choices alone:
// what was ignored stays ignored, and what was there comes back.

#include "platform/termination_signals.h"

#include <QtTest>

#include <csignal>

using quillix::TerminationSignals;

namespace {

#ifdef Q_OS_UNIX
void (*handler_of(int signal_number))(int)
{
    struct sigaction action { };
    sigaction(signal_number, nullptr, &action);
    return action.sa_handler;
}

extern "C" void caller_handler(int) { }
#endif

}  // namespace

class TestTerminationSignals : public QObject {
    Q_OBJECT

private slots:
    void ignored_signals_stay_ignored_and_handlers_come_back();
};

void TestTerminationSignals::ignored_signals_stay_ignored_and_handlers_come_back()
{
#ifdef Q_OS_UNIX
    // As `nohup` starts a program, with a handler of the caller's own beside.
    std::signal(SIGHUP, SIG_IGN);
    std::signal(SIGINT, caller_handler);
    std::signal(SIGTERM, SIG_DFL);
    {
        TerminationSignals termination([] { });
        QVERIFY(termination.is_active());
        QVERIFY(handler_of(SIGHUP) == SIG_IGN);
        QVERIFY(handler_of(SIGINT) != caller_handler);
        QVERIFY(handler_of(SIGTERM) != SIG_DFL);
    }
    QVERIFY(handler_of(SIGHUP) == SIG_IGN);
    QVERIFY(handler_of(SIGINT) == caller_handler);
    QVERIFY(handler_of(SIGTERM) == SIG_DFL);
#else
    QSKIP("Windows has no SIGHUP and no sigaction: the session's end comes as window messages, tested by "
          "tests/windows/tst_windows_session");
#endif
}

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_termination_signals.moc"
