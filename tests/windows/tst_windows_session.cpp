// Windows ends a session (log-off, shut-down) with window messages, not with
// signals: WM_QUERYENDSESSION asks, WM_ENDSESSION tells, and the process may
// be ended as soon as either is answered. The messages reach the program
// through Qt's window procedure, which hands each to the native event
// filters first; here they are handed over the same way. The Unix signals
// are tested in tests/app/tst_termination_signals.

#include "platform/termination_signals.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QtTest>

#include <windows.h>

using namespace quillix;

namespace {

// Hands `message` to the native event filters as Qt's window procedure
// does for a message the system sends a top-level window.
void send_session_message(UINT message, WPARAM yes)
{
    MSG msg{};
    msg.message = message;
    msg.wParam = yes;
    msg.lParam = ENDSESSION_LOGOFF;
    qintptr result = 0;
    QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg, &result);
}

}  // namespace

class TstWindowsSession : public QObject {
    Q_OBJECT

private slots:
    void session_end_is_acted_on_before_the_answer();
    void each_window_s_message_ends_the_session_once();
    void no_watch_remains_once_gone();
};

// The text must be saved before the message is answered: once it is, the
// system may end the process at any moment.
void TstWindowsSession::session_end_is_acted_on_before_the_answer()
{
    int ends = 0;
    TerminationSignals signals_([&ends] { ++ends; });
    QVERIFY(signals_.is_active());
    send_session_message(WM_QUERYENDSESSION, 0);
    QCOMPARE(ends, 1);
}

// Every top-level window gets the messages, and WM_ENDSESSION follows the
// query: one end of the session saves once. A session whose end was called
// off may end later, and is acted on again.
void TstWindowsSession::each_window_s_message_ends_the_session_once()
{
    int ends = 0;
    TerminationSignals signals_([&ends] { ++ends; });
    send_session_message(WM_QUERYENDSESSION, 0);
    send_session_message(WM_QUERYENDSESSION, 0);
    send_session_message(WM_ENDSESSION, TRUE);
    QCOMPARE(ends, 1);
    send_session_message(WM_ENDSESSION, FALSE);  // another program refused
    send_session_message(WM_QUERYENDSESSION, 0);
    QCOMPARE(ends, 2);

    // A forced log-off sends no query.
    int forced = 0;
    {
        TerminationSignals forced_signals([&forced] { ++forced; });
        send_session_message(WM_ENDSESSION, TRUE);
    }
    QCOMPARE(forced, 1);
}

void TstWindowsSession::no_watch_remains_once_gone()
{
    int ends = 0;
    {
        TerminationSignals signals_([&ends] { ++ends; });
    }
    send_session_message(WM_QUERYENDSESSION, 0);
    QCOMPARE(ends, 0);
}

QTEST_GUILESS_MAIN(TstWindowsSession)
#include "tst_windows_session.moc"
