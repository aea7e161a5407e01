// The whole program in a child process, ended the hard way: killed once
// typing has paused, or sent the signals a session end, `kill` or Ctrl+C
// send. The test binary is its own child: run with "--child <text>" it runs
// Quillix as main() does and types the text once the window is shown.

#include "file_bytes.h"
#include "app/application_main.h"
#include "app/app_options.h"
#include "app/calculator_app.h"
#include "app/recovery_file.h"
#include "app/settings_file.h"
#include "ui/text_area.h"
#include "modal_guard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QWidget>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

#include <signal.h>

using namespace quillix;

namespace {

using quillix::testing::read_bytes;
using quillix::testing::write_bytes;

constexpr char CHILD_FLAG[] = "--child";
// The child's line on stdout once the text is typed.
constexpr char TYPED[] = "typed";

// Typed as keys; the pass writes the result behind it.
const QString TYPED_TEXT = QStringLiteral("12*3");
const QString CALCULATED_TEXT = QStringLiteral("12×3=36");

const QString SETTINGS_NAME = QStringLiteral("calculator_settings.ini");
const QString RECOVERY_NAME = SETTINGS_NAME + QStringLiteral(".recovery");

// Far beyond the pause before a recovery write and a start-up on a busy
// machine; only a failing test waits this long.
constexpr int TIMEOUT_MS = 10'000;

int run_child(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString text = QCoreApplication::arguments().value(2);
    return run_quillix(application, [&text](CalculatorApp& calculator) {
        QTest::keyClicks(calculator.text_area, text);
        std::printf("%s\n", TYPED);
        std::fflush(stdout);
    });
}

// The text the recovery file in `home` holds; empty while there is none.
QString recovery_text(const QString& home)
{
    return parse_recovery_file(read_bytes(QDir(home).filePath(RECOVERY_NAME))).value_or(QString());
}

// Quillix run with `home` as its home folder, typing `text`.
std::unique_ptr<QProcess> start_quillix(const QString& home, const QString& text)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    process->start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(CHILD_FLAG), text});
    return process;
}

// Reads the child's stdout until it reports the text typed; false when it
// ends or stays silent instead.
bool wait_until_typed(QProcess& process)
{
    const QDeadlineTimer deadline(TIMEOUT_MS);
    QByteArray output;
    while (!deadline.hasExpired()) {
        if (process.canReadLine() || process.waitForReadyRead(int(deadline.remainingTime()))) {
            output += process.readAll();
            if (output.split('\n').contains(TYPED))
                return true;
        } else if (process.state() == QProcess::NotRunning) {
            return false;
        }
    }
    return false;
}

QByteArray error_output(QProcess& process)
{
    return "the child's error output:\n" + process.readAllStandardError();
}

}  // namespace

class TstCrashSafety : public QObject {
    Q_OBJECT

private slots:
    void cleanup();

    void killed_after_typing_paused_keeps_the_text();
    void signal_closes_and_saves_data();
    void signal_closes_and_saves();
    void recolouring_does_not_hold_up_the_recovery_write();
};

void TstCrashSafety::cleanup()
{
    quillix::testing::fail_on_open_modal_widget();
}

void TstCrashSafety::killed_after_typing_paused_keeps_the_text()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const std::unique_ptr<QProcess> child = start_quillix(home.path(), TYPED_TEXT);
    QVERIFY2(wait_until_typed(*child), error_output(*child).constData());
    QTRY_COMPARE_WITH_TIMEOUT(recovery_text(home.path()), CALCULATED_TEXT, TIMEOUT_MS);
    child->kill();
    QVERIFY(child->waitForFinished(TIMEOUT_MS));
    QCOMPARE(child->exitStatus(), QProcess::CrashExit);
    QVERIFY(!QFile::exists(home.filePath(SETTINGS_NAME)));
    // A settings file from an earlier clean close holds an older text.
    QFile settings(home.filePath(SETTINGS_NAME));
    QVERIFY(settings.open(QIODevice::WriteOnly));
    QVERIFY(settings.write(settings_file_bytes(AppOptions(), QStringLiteral("1+1=2"))) > 0);
    settings.close();

    // The next start, in this process: the dead child's lock must not keep
    // the text from it, and the recovery file's text wins.
    qputenv("HOME", home.path().toLocal8Bit());
    QList<MessageBoxRequest> messages;
    AppServices services;
    services.show_message = [&messages](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
    QWidget root;
    CalculatorApp app(&root, services);
    root.show();
    QTRY_COMPARE(app.text_area->toPlainText(), CALCULATED_TEXT);

    // Closed cleanly, the text moves into the settings file.
    root.close();
    QCOMPARE(read_bytes(home.filePath(SETTINGS_NAME)), settings_file_bytes(AppOptions(), CALCULATED_TEXT));
    QVERIFY(!QFile::exists(home.filePath(RECOVERY_NAME)));
    QVERIFY(messages.isEmpty());
}

void TstCrashSafety::signal_closes_and_saves_data()
{
    QTest::addColumn<int>("signal_number");
    // Whether the signal waits until the recovery file holds the text.
    QTest::addColumn<bool>("after_pause");

    QTest::newRow("SIGTERM before the pause ends") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM after the pause") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP after the pause") << int(SIGHUP) << true;
    QTest::newRow("SIGINT after the pause") << int(SIGINT) << true;
}

void TstCrashSafety::signal_closes_and_saves()
{
    QFETCH(int, signal_number);
    QFETCH(bool, after_pause);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    const std::unique_ptr<QProcess> child = start_quillix(home.path(), TYPED_TEXT);
    QVERIFY2(wait_until_typed(*child), error_output(*child).constData());
    if (after_pause)
        QTRY_COMPARE_WITH_TIMEOUT(recovery_text(home.path()), CALCULATED_TEXT, TIMEOUT_MS);
    QCOMPARE(::kill(pid_t(child->processId()), signal_number), 0);
    QVERIFY2(child->waitForFinished(TIMEOUT_MS), error_output(*child).constData());
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);

    QCOMPARE(read_bytes(home.filePath(SETTINGS_NAME)), settings_file_bytes(AppOptions(), CALCULATED_TEXT));
    // Neither the recovery file, its lock nor a temporary file stays behind.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{SETTINGS_NAME});
}

void TstCrashSafety::recolouring_does_not_hold_up_the_recovery_write()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    qputenv("HOME", home.path().toLocal8Bit());
    AppServices services;
    services.show_message = [](QWidget*, const MessageBoxRequest& request) { QFAIL(qPrintable(request.text)); };
    bool red = false;
    services.choose_color = [&red](QWidget*, const QString&, const QColor&) {
        red = !red;
        return std::optional<QColor>(red ? Qt::red : Qt::blue);
    };
    QWidget root;
    CalculatorApp app(&root, services);
    root.show();
    QTest::keyClicks(app.text_area, TYPED_TEXT);

    // New colours rewrite the format of every line, as the colouring of a
    // large paste does in idle time for seconds. Formats are not text: the
    // write that the typing asked for must not wait for them to stop.
    const QDeadlineTimer deadline(TIMEOUT_MS);
    while (recovery_text(home.path()) != CALCULATED_TEXT && !deadline.hasExpired()) {
        app.change_digit_color();
        QTest::qWait(100);
    }
    QCOMPARE(recovery_text(home.path()), CALCULATED_TEXT);
}

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], CHILD_FLAG) == 0)
        return run_child(argc, argv);
    QApplication application(argc, argv);
    TstCrashSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safety.moc"
