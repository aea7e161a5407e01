// Faults that strike a save from outside: a full disk, a process killed
// while it saves, and a file or folder it may not write. Each save runs in a
// child process, so the file-size limit, the kill and the change of user
// cannot reach the test itself; the parent then checks that the file holds
// the whole old text or the whole new one, never a part. The settings file
// and the recovery file meet the same faults.

#include "file_bytes.h"
#include "recovered_text.h"
#include "store/app_options.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <csignal>
#include <functional>
#include <optional>

#ifdef Q_OS_UNIX
#include <grp.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#endif

using namespace quillix;

namespace {

using quillix::testing::read_bytes;
using quillix::testing::write_bytes;

const QString FILE_NAME = QStringLiteral("calculator_settings.ini");
const QString RECOVERY_FILE_NAME = FILE_NAME + QStringLiteral(".recovery");

// The exit code of a child whose save returned an error.
constexpr int SAVE_FAILED = 3;

// A text large enough that its save takes a few system calls' worth of time,
// so that kills land before, during and after the write.
[[maybe_unused]] QString big_text()
{
    QString text;
    for (int i = 0; text.size() < 1024 * 1024; ++i)
        text += QString::number(i) + QStringLiteral("×7=") + QString::number(i * 7) + u'\n';
    return text;
}

AppOptions new_options()
{
    AppOptions options;
    options.current_font_size = 14;
    options.decimal_places = 2;
    return options;
}

enum class FileKind { Settings, Recovery };

// One kind of file that is replaced as a whole: what it holds before the
// save, and how a text is written into it and read back from it.
struct ReplacedFile {
    QString file_name;
    QByteArray old_bytes;
    // The whole file for `text`, built as the save builds it.
    std::function<QByteArray(const QString& text)> bytes;
    // The description of the failure, or nullopt when the save succeeded.
    std::function<std::optional<QString>(const QString& path, const QString& text)> save;
    // The text a start takes from the file; nullopt when it takes none.
    std::function<std::optional<QString>(const QString& path)> load;
};

[[maybe_unused]] ReplacedFile replaced_file(FileKind kind)
{
    const QString old_text = QStringLiteral("1+2=3");
    if (kind == FileKind::Recovery) {
        return {RECOVERY_FILE_NAME, recovery_file_bytes(old_text),
                [](const QString& text) { return recovery_file_bytes(text); },
                [](const QString& path, const QString& text) { return write_recovery_file(path, text); },
                [](const QString& path) { return quillix::testing::recovered_text(read_bytes(path)); }};
    }
    const AppOptions options = new_options();
    return {FILE_NAME, settings_file_bytes(AppOptions(), old_text),
            [options](const QString& text) { return settings_file_bytes(options, text); },
            [options](const QString& path, const QString& text) { return write_settings_file(path, options, text); },
            [](const QString& path) -> std::optional<QString> {
                AppOptions read;
                const LoadOutcome outcome = read_settings_file(path, read);
                if (outcome.status != LoadStatus::Loaded)
                    return std::nullopt;
                return outcome.last_content;
            }};
}

// One row per kind of file, the tag naming it before `rule`.
template <typename... Values>
void add_rows_for_each_file(const char* rule, const Values&... values)
{
    ((QTest::addRow("settings file: %s", rule) << FileKind::Settings) << ... << values);
    ((QTest::addRow("recovery file: %s", rule) << FileKind::Recovery) << ... << values);
}

#ifdef Q_OS_UNIX
// Runs `work` in a forked child that ends with its return value; the child
// never returns into the test framework.
pid_t start_child(const std::function<int()>& work)
{
    const pid_t pid = fork();
    if (pid == 0)
        _exit(work());
    return pid;
}

// The child's exit code, or -signal when a signal ended it.
int wait_child(pid_t pid)
{
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1000;
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return -1000;
}

qint64 cpu_time_ns()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// The CPU time `work` takes in a fresh child; nullopt when it fails.
std::optional<qint64> child_cpu_ns(const std::function<bool()>& work)
{
    int timing[2];
    if (pipe(timing) != 0)
        return std::nullopt;
    const pid_t child = start_child([&] {
        const qint64 start = cpu_time_ns();
        if (!work())
            return SAVE_FAILED;
        const qint64 spent = cpu_time_ns() - start;
        return write(timing[1], &spent, sizeof spent) == sizeof spent ? 0 : 100;
    });
    qint64 spent = 0;
    const bool done = child > 0 && wait_child(child) == 0 && read(timing[0], &spent, sizeof spent) == sizeof spent;
    close(timing[0]);
    close(timing[1]);
    return done ? std::optional<qint64>(spent) : std::nullopt;
}

int save_in_child(const ReplacedFile& file, const QString& path, const QString& text)
{
    return file.save(path, text) ? SAVE_FAILED : 0;
}

// The exit code of a child that could not give up root.
constexpr int NO_UNPRIVILEGED_USER = 4;

// Saves in a child that, when the test runs as root (as CI does), first
// becomes the user "nobody", for whom file permissions hold. The child's
// exit code and the error text it reported.
std::pair<int, QString> save_without_privileges(const QString& path, const AppOptions& options, const QString& text)
{
    int report[2];
    if (pipe(report) != 0)
        return {-1000, {}};
    const pid_t child = start_child([&] {
        close(report[0]);
        constexpr uid_t NOBODY = 65534;
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(NOBODY) != 0 || setuid(NOBODY) != 0))
            return NO_UNPRIVILEGED_USER;
        const std::optional<QString> error = write_settings_file(path, options, text);
        if (!error)
            return 0;
        const QByteArray bytes = error->toUtf8();
        return write(report[1], bytes.constData(), size_t(bytes.size())) == bytes.size() ? SAVE_FAILED : 100;
    });
    close(report[1]);
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    close(report[0]);
    return {child > 0 ? wait_child(child) : -1000, QString::fromUtf8(bytes)};
}
#endif

}  // namespace

class TstSettingsFaults : public QObject {
    Q_OBJECT

private slots:
    void full_disk_keeps_old_file_data();
    void full_disk_keeps_old_file();
    void full_disk_is_told_as_such_data();
    void full_disk_is_told_as_such();
    void killed_save_leaves_old_or_new_file_data();
    void killed_save_leaves_old_or_new_file();
    void read_only_target_is_reported_data();
    void read_only_target_is_reported();
    void missing_folder_is_reported();
};

void TstSettingsFaults::full_disk_keeps_old_file_data()
{
    QTest::addColumn<FileKind>("kind");
    // The room left on the disk: this share of the new file's size plus the
    // extra bytes.
    QTest::addColumn<double>("share");
    QTest::addColumn<int>("extra");
    QTest::addColumn<bool>("saved");

    add_rows_for_each_file("no room at all", 0.0, 0, false);
    add_rows_for_each_file("room for half the new file", 0.5, 0, false);
    add_rows_for_each_file("room for all but the last byte", 1.0, -1, false);
    add_rows_for_each_file("room for exactly the new file", 1.0, 0, true);
}

void TstSettingsFaults::full_disk_keeps_old_file()
{
#ifdef Q_OS_UNIX
    QFETCH(FileKind, kind);
    QFETCH(double, share);
    QFETCH(int, extra);
    QFETCH(bool, saved);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ReplacedFile file = replaced_file(kind);
    const QString path = dir.filePath(file.file_name);
    QVERIFY(write_bytes(path, file.old_bytes));
    const QString text = big_text();
    const QByteArray new_bytes = file.bytes(text);

    rlimit limit{};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &limit), 0);
    limit.rlim_cur = rlim_t(qint64(double(new_bytes.size()) * share) + extra);

    const pid_t child = start_child([&] {
        // The limit only refuses the write; it must not kill the saver.
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            return 100;
        return save_in_child(file, path, text);
    });
    QVERIFY(child > 0);
    QCOMPARE(wait_child(child), saved ? 0 : SAVE_FAILED);

    QCOMPARE(read_bytes(path), saved ? new_bytes : file.old_bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{file.file_name});
#else
    QSKIP("needs fork and a file size limit");
#endif
}

void TstSettingsFaults::full_disk_is_told_as_such_data()
{
    QTest::addColumn<FileKind>("kind");
    add_rows_for_each_file("a disk of 64 kB");
}

// A real full disk: a small file system of the child's own, which the
// file size limit above only imitates. The box must say what the user can
// act on, in Chinese, and the old file must stay.
void TstSettingsFaults::full_disk_is_told_as_such()
{
#ifdef Q_OS_LINUX
    QFETCH(FileKind, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ReplacedFile file = replaced_file(kind);
    const QString path = dir.filePath(file.file_name);
    const QString text = big_text();
    constexpr int NO_MOUNT = 5;
    int report[2];
    QCOMPARE(pipe(report), 0);
    const pid_t child = start_child([&] {
        close(report[0]);
        // Mounted in a namespace of the child's own, so that it goes with it.
        const QByteArray folder = QFile::encodeName(dir.path());
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.constData(), "tmpfs", 0, "size=64k") != 0)
            return NO_MOUNT;
        if (!write_bytes(path, file.old_bytes))
            return 100;
        const std::optional<QString> error = file.save(path, text);
        const QByteArray bytes = error.value_or(QString()).toUtf8() + '\n' + read_bytes(path);
        if (write(report[1], bytes.constData(), size_t(bytes.size())) != bytes.size())
            return 100;
        return error ? SAVE_FAILED : 0;
    });
    close(report[1]);
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    close(report[0]);
    const int end = wait_child(child);
    if (end == NO_MOUNT)
        QSKIP("a small tmpfs cannot be mounted here (needs root, or CAP_SYS_ADMIN)");
    QCOMPARE(end, SAVE_FAILED);
    const qsizetype line_end = bytes.indexOf('\n');
    const QString error = QString::fromUtf8(bytes.left(line_end));
    QVERIFY2(error.startsWith(QStringLiteral("磁盘已满（")), qPrintable(error));
    QVERIFY2(error.contains(path), qPrintable(error));
    QCOMPARE(bytes.mid(line_end + 1), file.old_bytes);
#else
    QSKIP("needs Linux mount namespaces");
#endif
}

void TstSettingsFaults::killed_save_leaves_old_or_new_file_data()
{
    QTest::addColumn<FileKind>("kind");
    add_rows_for_each_file("killed at random moments");
}

void TstSettingsFaults::killed_save_leaves_old_or_new_file()
{
#ifdef Q_OS_UNIX
    QFETCH(FileKind, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const ReplacedFile file = replaced_file(kind);
    const QString path = dir.filePath(file.file_name);
    const QString text = big_text();
    const QByteArray& old_bytes = file.old_bytes;
    const QByteArray new_bytes = file.bytes(text);

    // The CPU time a fresh child spends on one save and on the encoding that
    // precedes its first write, so that most kills land in the write and the
    // rename.
    const std::optional<qint64> save_ns = child_cpu_ns([&] { return !file.save(path, text); });
    const std::optional<qint64> encode_ns = child_cpu_ns([&] { return !file.bytes(text).isEmpty(); });
    QVERIFY(save_ns && encode_ns);
    const qint64 write_ns = std::max<qint64>(*save_ns - *encode_ns, 1000);

    QRandomGenerator random(20261216);
    int old_seen = 0;
    int new_seen = 0;
    for (int round = 0; round < 48; ++round) {
        QVERIFY(write_bytes(path, old_bytes));
        const qint64 delay_ns = std::max<qint64>(round % 4 == 0 ? random.bounded(*save_ns + write_ns)
                                                                : *encode_ns - write_ns + random.bounded(write_ns * 3),
                                                 1000);
        // The child kills itself after that much CPU time: a timer counts
        // only its own work, so the moment does not depend on the scheduler.
        const pid_t child = start_child([&] {
            sigevent event{};
            event.sigev_notify = SIGEV_SIGNAL;
            event.sigev_signo = SIGKILL;
            timer_t timer{};
            if (timer_create(CLOCK_PROCESS_CPUTIME_ID, &event, &timer) != 0)
                return 100;
            itimerspec when{};
            when.it_value.tv_sec = time_t(delay_ns / 1'000'000'000);
            when.it_value.tv_nsec = long(delay_ns % 1'000'000'000);
            if (timer_settime(timer, 0, &when, nullptr) != 0)
                return 100;
            return save_in_child(file, path, text);
        });
        QVERIFY(child > 0);
        const int end = wait_child(child);
        QVERIFY2(end == 0 || end == -SIGKILL, qPrintable(QString::number(end)));

        const QByteArray found = read_bytes(path);
        if (found == new_bytes) {
            ++new_seen;
        } else {
            QVERIFY2(
                found == old_bytes,
                qPrintable(
                    QStringLiteral("round %1: the file holds %2 bytes of neither save").arg(round).arg(found.size())));
            QVERIFY2(end != 0, "a save that reported success left the old file");
            ++old_seen;
        }
    }
    qInfo("after the kills: the old file %d times, the new file %d times", old_seen, new_seen);

    // Where the system has no unnamed temporary files, a kill leaves a named
    // one beside the file; it must not stand in the way of the next save or
    // load.
    QVERIFY(write_bytes(path + QStringLiteral(".Xq3kLm"), new_bytes.left(new_bytes.size() / 2)));
    const QString next_text = QStringLiteral("4×5=20");
    QVERIFY(!file.save(path, next_text));
    const std::optional<QString> loaded = file.load(path);
    QVERIFY(loaded);
    QCOMPARE(*loaded, next_text);
    QCOMPARE(read_bytes(path), file.bytes(next_text));
#else
    QSKIP("needs fork and kill");
#endif
}

void TstSettingsFaults::read_only_target_is_reported_data()
{
    QTest::addColumn<bool>("folder_read_only");
    QTest::newRow("read-only file") << false;
    QTest::newRow("read-only folder, writable file: written in place") << true;
}

void TstSettingsFaults::read_only_target_is_reported()
{
#ifdef Q_OS_UNIX
    QFETCH(bool, folder_read_only);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(FILE_NAME);
    const QByteArray old_bytes = settings_file_bytes(AppOptions(), QStringLiteral("1+2=3"));
    QVERIFY(write_bytes(path, old_bytes));
    // Readable by all, so that "nobody" meets only the missing write right.
    const auto folder_rights = QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadOther |
        QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup;
    const auto file_rights = QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    // Writable by "nobody" in the read-only folder: only the folder refuses.
    QVERIFY(QFile::setPermissions(path, folder_read_only ? file_rights | QFileDevice::WriteOwner | QFileDevice::WriteOther
                                                          : file_rights));
    QVERIFY(
        QFile::setPermissions(dir.path(), folder_read_only ? folder_rights : folder_rights | QFileDevice::WriteOwner));
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    });

    const auto [exit_code, error] = save_without_privileges(path, new_options(), QStringLiteral("new"));
    if (exit_code == NO_UNPRIVILEGED_USER)
        QSKIP("root cannot become nobody here");
    if (folder_read_only) {
        // Nothing can be made beside the file, but the file itself takes
        // the new text: a read-only home folder must not cost the text.
        QCOMPARE(exit_code, 0);
        QCOMPARE(read_bytes(path), settings_file_bytes(new_options(), QStringLiteral("new")));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{FILE_NAME});
        return;
    }
    QCOMPARE(exit_code, SAVE_FAILED);
    QVERIFY2(error.contains(path), qPrintable(error));
    QVERIFY2(error.startsWith(QStringLiteral("没有写入权限（")), qPrintable(error));
    QCOMPARE(read_bytes(path), old_bytes);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{FILE_NAME});
#else
    QSKIP("needs fork");
#endif
}

void TstSettingsFaults::missing_folder_is_reported()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("gone/") + FILE_NAME);

    const std::optional<QString> error = write_settings_file(path, new_options(), QStringLiteral("new"));
    QVERIFY(error.has_value());
    // The path as the user types it on this system: with backslashes on Windows.
    QCOMPARE(*error, QStringLiteral("所在文件夹不存在（%1）").arg(QDir::toNativeSeparators(path)));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

QTEST_GUILESS_MAIN(TstSettingsFaults)
#include "tst_settings_faults.moc"
