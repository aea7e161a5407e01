// The whole program in a child process, ended the hard way: killed once
// typing has paused, or sent the signals a session end, `kill` or Ctrl+C
// send, also while a modal box waits for the user; and started a second
// time while it runs. The test binary is its own child: run with
// "--child <text> [color]" it runs Quillix as main() does, types the text
// once the window is shown and then opens the colour chooser if asked.

#include "test_home.h"
#include "file_bytes.h"
#include "recovered_text.h"
#include "app/application_main.h"
#include "store/app_options.h"
#include "window/calculator_app.h"
#include "calculator_app_access.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "window/single_instance.h"
#include "store/text_snapshot.h"
#include "ui/text_area.h"
#include "modal_guard.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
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
constexpr char ENDED_AT_ONCE_FLAG[] = "--child-ended-at-once";
constexpr char FILE_WRITES_FLAG[] = "--file-writes";
// The child's lines on stdout once the text is typed, and once a modal
// window has opened (the next line is its title).
constexpr char TYPED[] = "typed";
constexpr char MODAL[] = "modal";
// The child's actions once the text is typed: open the colour chooser, which
// waits in an event loop of its own; the same with a folder put where the
// recovery file goes, so that it cannot be written; close the window.
constexpr char OPEN_COLOR_CHOOSER[] = "color";
constexpr char OPEN_COLOR_CHOOSER_UNPROTECTED[] = "unprotected-color";
constexpr char CLOSE_WINDOW[] = "close";

// Typed as keys; the pass writes the result behind it.
const QString TYPED_TEXT = QStringLiteral("12*3");
const QString CALCULATED_TEXT = QStringLiteral("12×3=36");

const QString SETTINGS_NAME = QStringLiteral("calculator_settings.ini");
const QString RECOVERY_NAME = SETTINGS_NAME + QStringLiteral(".recovery");

// Far beyond the pause before a recovery write and a start-up on a busy
// machine; only a failing test waits this long.
constexpr int TIMEOUT_MS = 10'000;

void print_line(const char* line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

int run_child(int argc, char** argv)
{
    QApplication application(argc, argv);
    const QString text = QCoreApplication::arguments().value(2);
    const QString action = QCoreApplication::arguments().value(3);
    QTimer modal_watch;
    QObject::connect(&modal_watch, &QTimer::timeout, [&modal_watch] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            print_line(MODAL);
            print_line(modal->windowTitle().toUtf8().constData());
            modal_watch.stop();
        }
    });
    modal_watch.start(10);
    return run_quillix(application, [&text, &action](CalculatorApp& calculator) {
        QWidget* text_area = quillix::CalculatorAppTestAccess::text_area(calculator);
        QTest::keyClicks(text_area, text);
        if (action == QLatin1String(OPEN_COLOR_CHOOSER_UNPROTECTED))
            QDir().mkdir(settings_file_path() + QStringLiteral(".recovery"));
        print_line(TYPED);
        // From the event loop, as the menu or the window's close button do it.
        if (action == QLatin1String(OPEN_COLOR_CHOOSER) || action == QLatin1String(OPEN_COLOR_CHOOSER_UNPROTECTED))
            QTimer::singleShot(0, &calculator, &CalculatorApp::change_digit_color);
        if (action == QLatin1String(CLOSE_WINDOW))
            QTimer::singleShot(0, text_area->window(), &QWidget::close);
    });
}

// As a session that ends the moment the window is up: the signal is handled
// at the first turn of the event loop, before the last text is back.
int run_child_ended_at_once(int argc, char** argv)
{
    QApplication application(argc, argv);
    return run_quillix(application, [](CalculatorApp&) { ::raise(SIGTERM); });
}

// Writes the settings file and the recovery file and removes the latter, as
// a window does, for a run under strace.
int run_file_writes(const QString& folder)
{
    // Each file twice: the first write makes it, the second replaces it.
    const QString settings = QDir(folder).filePath(SETTINGS_NAME);
    for (const QString& text : {QStringLiteral("1+1=2"), QStringLiteral("2+2=4")}) {
        if (write_settings_file(settings, AppOptions(), text))
            return 1;
    }
    RecoveryKeeper keeper(settings + QStringLiteral(".recovery"), [] { return TextSnapshot(QStringLiteral("1+1=2")); });
    if (!keeper.write_now() || !keeper.write_now())
        return 1;
    keeper.discard();
    return 0;
}

// The text the recovery file in `home` holds; empty while there is none.
QString recovery_text(const QString& home)
{
    return quillix::testing::recovered_text(read_bytes(QDir(home).filePath(RECOVERY_NAME))).value_or(QString());
}

// Quillix run with `home` as its home folder, typing `text`, then doing
// `action` if any.
std::unique_ptr<QProcess> start_quillix(const QString& home, const QString& text, const QString& action = {})
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    quillix::testing::use_home_folder(environment, home);
    // The socket that finds a running Quillix goes there too, so that a
    // killed child leaves none behind.
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    process->setProcessEnvironment(environment);
    QStringList arguments{QString::fromLatin1(CHILD_FLAG), text};
    if (!action.isEmpty())
        arguments.append(action);
    process->start(QCoreApplication::applicationFilePath(), arguments);
    return process;
}

// Reads the child's stdout up to `line`; false when it ends or stays silent
// instead. Lines after it stay unread, for the next wait.
bool wait_for_line(QProcess& process, const char* line)
{
    const QDeadlineTimer deadline(TIMEOUT_MS);
    for (;;) {
        while (process.canReadLine()) {
            if (process.readLine().trimmed() == line)
                return true;
        }
        if (deadline.hasExpired() || process.state() == QProcess::NotRunning)
            return false;
        process.waitForReadyRead(int(deadline.remainingTime()));
    }
}

bool wait_until_typed(QProcess& process)
{
    return wait_for_line(process, TYPED);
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
    void signal_before_the_text_is_back_keeps_it();
    void renames_and_removals_reach_the_folder();
    void signal_while_a_box_is_open_ends_and_keeps_the_text_data();
    void signal_while_a_box_is_open_ends_and_keeps_the_text();
    void signal_with_an_unwritable_settings_file_ends_without_a_box();
    void second_start_leaves_the_running_window_alone();
    void start_without_a_private_folder_says_so_first();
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
    quillix::testing::use_home_folder(home.path());
    QList<MessageBoxRequest> messages;
    AppServices services;
    services.show_message = [&messages](QWidget*, const MessageBoxRequest& request) { messages.append(request); };
    QWidget root;
    CalculatorApp app(&root, services);
    root.show();
    QTRY_COMPARE(quillix::CalculatorAppTestAccess::text_area(app)->toPlainText(), CALCULATED_TEXT);

    // Closed cleanly, the text moves into the settings file.
    root.close();
    QCOMPARE(quillix::testing::without_saved_at(read_bytes(home.filePath(SETTINGS_NAME))), settings_file_bytes(AppOptions(), CALCULATED_TEXT));
    QVERIFY(!QFile::exists(home.filePath(RECOVERY_NAME)));
    QVERIFY(messages.isEmpty());
}

void TstCrashSafety::signal_closes_and_saves_data()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals; tst_windows_session and tst_windows_app cover the session end there");
#else
    QTest::addColumn<int>("signal_number");
    // Whether the signal waits until the recovery file holds the text.
    QTest::addColumn<bool>("after_pause");

    QTest::newRow("SIGTERM before the pause ends") << int(SIGTERM) << false;
    QTest::newRow("SIGTERM after the pause") << int(SIGTERM) << true;
    QTest::newRow("SIGHUP after the pause") << int(SIGHUP) << true;
    QTest::newRow("SIGINT after the pause") << int(SIGINT) << true;
#endif
}

void TstCrashSafety::signal_closes_and_saves()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals; tst_windows_session and tst_windows_app cover the session end there");
#else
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

    QCOMPARE(quillix::testing::without_saved_at(read_bytes(home.filePath(SETTINGS_NAME))), settings_file_bytes(AppOptions(), CALCULATED_TEXT));
    // Neither the recovery file, its lock nor a temporary file stays behind.
    QCOMPARE(QDir(home.path()).entryList(QDir::Files | QDir::Hidden), QStringList{SETTINGS_NAME});
#endif
}

void TstCrashSafety::recolouring_does_not_hold_up_the_recovery_write()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    quillix::testing::use_home_folder(home.path());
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
    QTest::keyClicks(quillix::CalculatorAppTestAccess::text_area(app), TYPED_TEXT);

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

// The last text comes back 100 ms after start; a close before that saved an
// empty text over it and removed the recovery file, losing both.
void TstCrashSafety::signal_before_the_text_is_back_keeps_it()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals; tst_windows_session and tst_windows_app cover the session end there");
#else
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(write_bytes(home.filePath(SETTINGS_NAME), settings_file_bytes(AppOptions(), QStringLiteral("saved"))));
    QVERIFY(write_bytes(home.filePath(RECOVERY_NAME), recovery_file_bytes(CALCULATED_TEXT)));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    quillix::testing::use_home_folder(environment, home.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(ENDED_AT_ONCE_FLAG)});
    QVERIFY2(child.waitForFinished(TIMEOUT_MS), error_output(child).constData());
    QCOMPARE(child.exitStatus(), QProcess::NormalExit);
    QCOMPARE(child.exitCode(), 0);
    AppOptions read;
    QCOMPARE(read_settings_file(home.filePath(SETTINGS_NAME), read).last_content, CALCULATED_TEXT);
#endif
}

// A file's own sync covers its content, not its name in the folder: after
// each rename into place and each removal, the folder is synced too.
void TstCrashSafety::renames_and_removals_reach_the_folder()
{
    const QString strace = QStandardPaths::findExecutable(QStringLiteral("strace"));
    if (strace.isEmpty())
        QSKIP("strace is not installed");
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString log = folder.filePath(QStringLiteral("trace.log"));
    QProcess traced;
    // The leak checker of a sanitizer build cannot run under a tracer.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
    environment.insert(QStringLiteral("ASAN_OPTIONS"),
                       (sanitizer.isEmpty() ? QString() : sanitizer + u':') + QStringLiteral("detect_leaks=0"));
    traced.setProcessEnvironment(environment);
    traced.start(strace, {QStringLiteral("-f"), QStringLiteral("-qq"), QStringLiteral("-o"), log,
                          QStringLiteral("-e"), QStringLiteral("trace=%file,fsync"),
                          QCoreApplication::applicationFilePath(), QString::fromLatin1(FILE_WRITES_FLAG), folder.path()});
    QVERIFY(traced.waitForFinished(TIMEOUT_MS));
    if (traced.exitCode() != 0 && read_bytes(log).isEmpty())
        QSKIP("strace cannot trace here");
    QCOMPARE(traced.exitCode(), 0);

    // Each rename or removal of a file in the folder, then an fsync of a
    // descriptor opened on the folder itself, before the next one.
    const QByteArray quoted_folder = '"' + QFile::encodeName(folder.path()) + '"';
    QSet<QByteArray> folder_descriptors;
    int changes = 0;
    bool unsynced = false;
    for (const QByteArray& line : read_bytes(log).split('\n')) {
        // Only the files' own names count: temporary names and lock files
        // are no text.
        const bool names_a_file = line.contains('/' + QFile::encodeName(SETTINGS_NAME) + '"') ||
            line.contains('/' + QFile::encodeName(RECOVERY_NAME) + '"');
        const bool changes_folder =
            (line.contains(" rename") || line.contains(" unlink") || line.contains(" linkat(")) && names_a_file &&
            line.endsWith("= 0");
        if (changes_folder) {
            QVERIFY2(!unsynced, line.constData());
            unsynced = true;
            ++changes;
        } else if (line.contains(" openat(") && line.contains(quoted_folder + ", ") && line.contains("O_DIRECTORY")) {
            folder_descriptors.insert(line.mid(line.lastIndexOf("= ") + 2).trimmed());
        } else if (line.contains(" fsync(")) {
            const qsizetype open = line.indexOf("fsync(") + 6;
            if (folder_descriptors.contains(line.mid(open, line.indexOf(')', open) - open)))
                unsynced = false;
        }
    }
    QVERIFY2(changes >= 5, "four files put into place and one removal");
    QVERIFY(!unsynced);
}

void TstCrashSafety::signal_while_a_box_is_open_ends_and_keeps_the_text_data()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals; tst_windows_session and tst_windows_app cover the session end there");
#else
    QTest::addColumn<int>("signal_number");
    QTest::addColumn<QString>("action");
    // The settings file is a folder, so that saving it fails.
    QTest::addColumn<bool>("settings_fail");

    const QString close = QString::fromLatin1(CLOSE_WINDOW);
    const QString color = QString::fromLatin1(OPEN_COLOR_CHOOSER);
    QTest::newRow("SIGTERM into the failed close's question") << int(SIGTERM) << close << true;
    QTest::newRow("SIGHUP into the failed close's question") << int(SIGHUP) << close << true;
    QTest::newRow("SIGINT into the failed close's question") << int(SIGINT) << close << true;
    QTest::newRow("SIGTERM into the colour chooser") << int(SIGTERM) << color << false;
    QTest::newRow("SIGTERM into the colour chooser, the recovery file unwritable")
        << int(SIGTERM) << QString::fromLatin1(OPEN_COLOR_CHOOSER_UNPROTECTED) << false;
#endif
}

// The box waits for a user who is gone: the signal ends the run, and the
// text is kept in the settings file, or where that cannot be written, in the
// recovery file for the next start.
void TstCrashSafety::signal_while_a_box_is_open_ends_and_keeps_the_text()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals; tst_windows_session and tst_windows_app cover the session end there");
#else
    QFETCH(int, signal_number);
    QFETCH(QString, action);
    QFETCH(bool, settings_fail);

    QTemporaryDir home;
    QVERIFY(home.isValid());
    // A folder cannot be replaced by a file, not even by root.
    if (settings_fail)
        QVERIFY(QDir(home.path()).mkdir(SETTINGS_NAME));
    const std::unique_ptr<QProcess> child = start_quillix(home.path(), TYPED_TEXT, action);
    QVERIFY2(wait_until_typed(*child), error_output(*child).constData());
    QVERIFY2(wait_for_line(*child, MODAL), error_output(*child).constData());

    QCOMPARE(::kill(pid_t(child->processId()), signal_number), 0);
    QVERIFY2(child->waitForFinished(TIMEOUT_MS), error_output(*child).constData());
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    if (settings_fail) {
        QCOMPARE(recovery_text(home.path()), CALCULATED_TEXT);
    } else {
        AppOptions read;
        QCOMPARE(read_settings_file(home.filePath(SETTINGS_NAME), read).last_content, CALCULATED_TEXT);
    }
#endif
}

// A signal waits for no answer: with the settings file unwritable the run
// still ends at once, without a box, the text in the recovery file.
void TstCrashSafety::signal_with_an_unwritable_settings_file_ends_without_a_box()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals; tst_windows_session and tst_windows_app cover the session end there");
#else
    QTemporaryDir home;
    QVERIFY(home.isValid());
    QVERIFY(QDir(home.path()).mkdir(SETTINGS_NAME));
    const std::unique_ptr<QProcess> child = start_quillix(home.path(), TYPED_TEXT);
    QVERIFY2(wait_until_typed(*child), error_output(*child).constData());
    QCOMPARE(::kill(pid_t(child->processId()), SIGTERM), 0);
    QVERIFY2(child->waitForFinished(TIMEOUT_MS), error_output(*child).constData());
    QCOMPARE(child->exitStatus(), QProcess::NormalExit);
    QCOMPARE(child->exitCode(), 0);
    QVERIFY(!child->readAllStandardOutput().contains(MODAL));
    QCOMPARE(recovery_text(home.path()), CALCULATED_TEXT);
#endif
}

void TstCrashSafety::second_start_leaves_the_running_window_alone()
{
#ifdef Q_OS_WIN
    QSKIP("Windows has no POSIX signals to end the first window with; tst_windows_app covers the second start over the pipe");
#else
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const std::unique_ptr<QProcess> first = start_quillix(home.path(), TYPED_TEXT);
    QVERIFY2(wait_until_typed(*first), error_output(*first).constData());

    const std::unique_ptr<QProcess> second = start_quillix(home.path(), QStringLiteral("7+8"));
    QVERIFY2(second->waitForFinished(TIMEOUT_MS), error_output(*second).constData());
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    // It built no window to type in, and wrote no file.
    QVERIFY(!second->readAllStandardOutput().contains(TYPED));
    QVERIFY(!QFile::exists(home.filePath(SETTINGS_NAME)));

    // The first one runs on, and its close saves its own text.
    QCOMPARE(first->state(), QProcess::Running);
    QCOMPARE(::kill(pid_t(first->processId()), SIGTERM), 0);
    QVERIFY2(first->waitForFinished(TIMEOUT_MS), error_output(*first).constData());
    QCOMPARE(first->exitCode(), 0);
    QCOMPARE(quillix::testing::without_saved_at(read_bytes(home.filePath(SETTINGS_NAME))), settings_file_bytes(AppOptions(), CALCULATED_TEXT));
#endif
}

// Nothing can keep a second window off the file when no folder of the
// user's own can hold the socket: the start says so before its window.
void TstCrashSafety::start_without_a_private_folder_says_so_first()
{
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // The cache folder is a file, so no folder can be made in it.
    QVERIFY(write_bytes(home.filePath(QStringLiteral("cache")), "not a folder"));
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    quillix::testing::use_home_folder(environment, home.path());
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(CHILD_FLAG), TYPED_TEXT});
    const auto end_child = qScopeGuard([&child] {
        child.kill();
        child.waitForFinished(TIMEOUT_MS);
    });
    QVERIFY2(wait_for_line(child, MODAL), error_output(child).constData());
    QVERIFY(child.waitForReadyRead(TIMEOUT_MS) || child.canReadLine());
    QCOMPARE(QString::fromUtf8(child.readLine().trimmed()), unguarded_start_title());
    QVERIFY(!child.readAllStandardOutput().contains(TYPED));
}

int main(int argc, char** argv)
{
    if (argc >= 3 && std::strcmp(argv[1], CHILD_FLAG) == 0)
        return run_child(argc, argv);
    if (argc == 2 && std::strcmp(argv[1], ENDED_AT_ONCE_FLAG) == 0)
        return run_child_ended_at_once(argc, argv);
    if (argc == 3 && std::strcmp(argv[1], FILE_WRITES_FLAG) == 0) {
        QCoreApplication application(argc, argv);
        return run_file_writes(QString::fromLocal8Bit(argv[2]));
    }
    QApplication application(argc, argv);
    TstCrashSafety test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_crash_safety.moc"
