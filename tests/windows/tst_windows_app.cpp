// The whole program's Windows ways: a log-off saves the text as a close
// does, and a second start reaches the first over a named pipe and hands it
// the foreground. Their Unix counterparts (signals, socket files) are tested
// in tests/app/tst_crash_safety and tests/app/tst_single_instance.

#include "app/application_main.h"
#include "calculator_app_access.h"
#include "platform/private_folder.h"
#include "store/app_options.h"
#include "store/settings_file.h"
#include "ui/text_area.h"
#include "window/calculator_app.h"
#include "window/single_instance.h"

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <memory>

#include <windows.h>

using namespace quillix;
using Role = SingleInstance::Role;

namespace {

constexpr int TIMEOUT_MS = 10'000;

// Points the home folder at `folder` for as long as it lives.
class HomeFolder {
public:
    explicit HomeFolder(const QString& folder) : saved_(qEnvironmentVariable("USERPROFILE").toStdWString())
    {
        ::_wputenv_s(L"USERPROFILE", QDir::toNativeSeparators(folder).toStdWString().c_str());
    }
    ~HomeFolder() { ::_wputenv_s(L"USERPROFILE", saved_.c_str()); }
    HomeFolder(const HomeFolder&) = delete;
    HomeFolder& operator=(const HomeFolder&) = delete;

private:
    std::wstring saved_;
};

}  // namespace

class TstWindowsApp : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void log_off_saves_the_text();
    void second_start_reaches_the_first_over_a_pipe();
};

void TstWindowsApp::initTestCase()
{
    // The cache folder that holds the lock stays out of the user's own.
    QStandardPaths::setTestModeEnabled(true);
}

// Windows asks every window whether the session may end, then ends the
// process: the typed text must be in the settings file by the time the
// question is answered, with no box in the way.
void TstWindowsApp::log_off_saves_the_text()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    HomeFolder profile(home.path());
    QCOMPARE(settings_file_path(), QDir(home.path()).filePath(QStringLiteral("calculator_settings.ini")));
    bool asked = false;
    const int status = run_quillix(*qApp, [&asked](CalculatorApp& calculator) {
        QTest::keyClicks(CalculatorAppTestAccess::text_area(calculator), QStringLiteral("12*3"));
        // From the event loop, as the system's message comes.
        QTimer::singleShot(0, [&asked] {
            MSG msg{};
            msg.message = WM_QUERYENDSESSION;
            msg.lParam = ENDSESSION_LOGOFF;
            qintptr result = 0;
            QAbstractEventDispatcher::instance()->filterNativeEvent(QByteArrayLiteral("windows_generic_MSG"), &msg,
                                                                    &result);
            asked = true;
        });
        // Only a failing test gets here: the message must have ended the run.
        QTimer::singleShot(TIMEOUT_MS, [] { QCoreApplication::exit(1); });
    });
    QVERIFY(asked);
    QCOMPARE(status, 0);
    AppOptions options;
    const LoadOutcome saved = read_settings_file(settings_file_path(), options);
    QVERIFY2(saved.error.isEmpty(), qPrintable(saved.error));
    QCOMPARE(saved.last_content, QStringLiteral("12×3=36"));
}

// The first start serves the file; a later one, on a thread of its own as if
// it were another process, reaches it over the named pipe and ends.
void TstWindowsApp::second_start_reaches_the_first_over_a_pipe()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString settings = QDir(home.path()).filePath(QStringLiteral("calculator_settings.ini"));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString private_folder = QDir(folder.path()).filePath(QStringLiteral("quillix"));
    QCOMPARE(make_private_folder(private_folder), 0);
    int requests = 0;
    SingleInstance first(
        settings, [&requests] { return ++requests > 0; }, private_folder);
    QCOMPARE(first.start(), Role::First);
    QVERIFY2(first.socket_path().startsWith(QStringLiteral("\\\\.\\pipe\\quillix-") + user_tag()),
             qPrintable(first.socket_path()));
    QVERIFY(QFileInfo::exists(first.lock_path()));
    QCOMPARE(QFileInfo(first.lock_path()).absolutePath(), QFileInfo(private_folder).absoluteFilePath());

    std::atomic<Role> role = Role::Alone;
    std::atomic<bool> done = false;
    std::unique_ptr<QThread> later(QThread::create([&] {
        SingleInstance instance(
            settings, [] { return true; }, private_folder);
        role = instance.start();
        done = true;
    }));
    later->start();
    QTRY_VERIFY_WITH_TIMEOUT(done, TIMEOUT_MS);
    later->wait();
    QCOMPARE(role.load(), Role::Second);
    QCOMPARE(requests, 1);
}

QTEST_MAIN(TstWindowsApp)
#include "tst_windows_app.moc"
