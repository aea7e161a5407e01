// One window per settings file: a later start finds the running one and asks
// for its window, a socket left by a killed Quillix is taken over, a run
// that is ending hands the file over to the start that waits for it, and
// files another user plants neither stop a start nor let a second window
// open on the same file.

#include "window/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using quillix::SingleInstance;
using Role = SingleInstance::Role;

namespace {

const QString SETTINGS_NAME = QStringLiteral("calculator_settings.ini");

// Another start of Quillix. Settling its role blocks, so it runs on a thread
// of its own while this thread's event loop serves the first start.
class LaterStart {
public:
    LaterStart(const QString& settings_path, const QString& socket_folder)
        : thread_(QThread::create([this, settings_path, socket_folder] {
              SingleInstance instance(
                  settings_path, [] { return true; }, socket_folder);
              role_ = instance.start();
              done_ = true;
          }))
    {
        thread_->start();
    }
    ~LaterStart() { thread_->wait(); }

    [[nodiscard]] bool done() const { return done_; }
    [[nodiscard]] Role role() const { return role_; }

private:
    std::atomic<bool> done_ = false;
    std::atomic<Role> role_ = Role::Alone;
    std::unique_ptr<QThread> thread_;
};

#ifdef Q_OS_UNIX
// Leaves a socket file at `path` as a killed program does: bound, then
// closed without being removed, so that connecting to it is refused.
bool leave_stale_socket(const QString& path)
{
    const QByteArray encoded = QFile::encodeName(path);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (encoded.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, encoded.constData(), size_t(encoded.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0)
        return false;
    const bool bound = ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(descriptor);
    return bound;
}

// The user "nobody": another user than the one who runs the tests.
constexpr uid_t OTHER_USER = 65534;

// A child that is that other user runs `work`, which gives whether it did its
// part; the child ends with it unless `stay` keeps it running until killed.
// Nullopt when the test cannot become another user (it needs root, as CI has).
std::optional<pid_t> as_other_user(const std::function<bool()>& work, bool stay = false)
{
    if (::geteuid() != 0)
        return std::nullopt;
    int ready[2];
    if (::pipe(ready) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        const bool done = ::setgroups(0, nullptr) == 0 && ::setgid(OTHER_USER) == 0 &&
            ::setuid(OTHER_USER) == 0 && work();
        const char answer = done ? 'y' : 'n';
        (void)!::write(ready[1], &answer, 1);
        while (stay && done)
            ::pause();
        ::_exit(done ? 0 : 1);
    }
    ::close(ready[1]);
    char answer = 'n';
    const bool told = child > 0 && ::read(ready[0], &answer, 1) == 1;
    ::close(ready[0]);
    if (!told || answer != 'y')
        return std::nullopt;
    return child;
}

void end_child(pid_t child)
{
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

// Binds a socket at `path`; with `listening` it also takes connections and
// never answers them. Only system calls: it runs in a forked child.
bool bind_socket(const QByteArray& path, bool listening)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (descriptor < 0 || ::bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        return false;
    ::chmod(path.constData(), 0777);
    return !listening || ::listen(descriptor, 16) == 0;
}

// An environment as a desktop without a runtime folder has it: the shared
// temporary folder open to all (as /tmp is), the user's cache folder of its
// own. Restored when it goes.
class SharedTemporaryFolder {
public:
    SharedTemporaryFolder()
        : saved_{{"XDG_RUNTIME_DIR", qgetenv("XDG_RUNTIME_DIR")},
                 {"XDG_CACHE_HOME", qgetenv("XDG_CACHE_HOME")},
                 {"TMPDIR", qgetenv("TMPDIR")}}
    {
        ::chmod(QFile::encodeName(shared_.path()).constData(), 01777);
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_CACHE_HOME", QFile::encodeName(user_.filePath(QStringLiteral("cache"))));
        qputenv("TMPDIR", QFile::encodeName(shared_.path()));
    }
    ~SharedTemporaryFolder()
    {
        for (const auto& [name, value] : saved_) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        }
    }

    [[nodiscard]] bool is_valid() const { return shared_.isValid() && user_.isValid(); }
    [[nodiscard]] QString shared() const { return shared_.path(); }
    [[nodiscard]] QString cache() const { return user_.filePath(QStringLiteral("cache")); }
    [[nodiscard]] QString user(const QString& name) const { return user_.filePath(name); }

private:
    QTemporaryDir shared_;
    QTemporaryDir user_;
    std::vector<std::pair<const char*, QByteArray>> saved_;
};

#endif

}  // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void later_start_asks_the_first_for_its_window();
    void stale_socket_is_taken_over();
    void ending_run_hands_over_to_the_waiting_start();
    void lock_naming_no_process_stops_no_start_data();
    void lock_naming_no_process_stops_no_start();
    void files_planted_by_another_user_stop_no_start_data();
    void files_planted_by_another_user_stop_no_start();
    void socket_folder_is_private_or_none_data();
    void socket_folder_is_private_or_none();
};

void TstSingleInstance::later_start_asks_the_first_for_its_window()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QTemporaryDir sockets;
    QTemporaryDir home;
    QTemporaryDir other_home;
    QVERIFY(sockets.isValid() && home.isValid() && other_home.isValid());
    {
        int requests = 0;
        SingleInstance first(
            home.filePath(SETTINGS_NAME), [&requests] { return ++requests > 0; }, sockets.path());
        QCOMPARE(first.start(), Role::First);

        LaterStart later(home.filePath(SETTINGS_NAME), sockets.path());
        QTRY_VERIFY(later.done());
        QCOMPARE(later.role(), Role::Second);
        QCOMPARE(requests, 1);

        // Another settings file gets a window of its own.
        SingleInstance other(
            other_home.filePath(SETTINGS_NAME), [] { return true; }, sockets.path());
        QCOMPARE(other.start(), Role::First);
    }
    // Neither a socket nor a lock file stays behind.
    QCOMPARE(QDir(sockets.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
#endif
}

void TstSingleInstance::stale_socket_is_taken_over()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QTemporaryDir sockets;
    QTemporaryDir home;
    QVERIFY(sockets.isValid() && home.isValid());
    int requests = 0;
    SingleInstance first(
        home.filePath(SETTINGS_NAME), [&requests] { return ++requests > 0; }, sockets.path());
    QVERIFY(leave_stale_socket(first.socket_path()));
    QVERIFY(QFileInfo::exists(first.socket_path()));

    QCOMPARE(first.start(), Role::First);
    LaterStart later(home.filePath(SETTINGS_NAME), sockets.path());
    QTRY_VERIFY(later.done());
    QCOMPARE(later.role(), Role::Second);
    QCOMPARE(requests, 1);
#endif
}

void TstSingleInstance::lock_naming_no_process_stops_no_start_data()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty, left by a start killed as it made it") << QByteArray();
    QTest::newRow("garbled") << QByteArray("\x01\x02no pid here");
#endif
}

// Such a lock could never be judged stale: before, every later start waited
// ten seconds and ended without a window or a word.
void TstSingleInstance::lock_naming_no_process_stops_no_start()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QFETCH(QByteArray, content);
    QTemporaryDir sockets;
    QTemporaryDir home;
    QVERIFY(sockets.isValid() && home.isValid());
    SingleInstance start(home.filePath(SETTINGS_NAME), [] { return true; }, sockets.path());
    QFile lock(start.lock_path());
    QVERIFY(lock.open(QIODevice::WriteOnly));
    QCOMPARE(lock.write(content), content.size());
    QVERIFY(lock.flush());  // a later flush would make it new again
    QVERIFY(lock.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime));
    lock.close();

    QElapsedTimer timer;
    timer.start();
    QCOMPARE(start.start(), Role::First);
    QVERIFY2(timer.elapsed() < 5000, "the start waited for a lock that names no process");
#endif
}

void TstSingleInstance::ending_run_hands_over_to_the_waiting_start()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QTemporaryDir sockets;
    QTemporaryDir home;
    QVERIFY(sockets.isValid() && home.isValid());
    // Its window is closed and it still saves: it answers no request, and
    // its socket goes only once it is done.
    std::unique_ptr<SingleInstance> ending;
    ending = std::make_unique<SingleInstance>(
        home.filePath(SETTINGS_NAME),
        [&ending] {
            // Each request the waiting start sends arms one; the first to
            // fire ends the run, and with it the others.
            QTimer::singleShot(200, ending.get(), [&ending] { ending.reset(); });
            return false;
        },
        sockets.path());
    QCOMPARE(ending->start(), Role::First);

    LaterStart later(home.filePath(SETTINGS_NAME), sockets.path());
    QTRY_VERIFY(later.done());
    QVERIFY(!ending);
    QCOMPARE(later.role(), Role::First);
#endif
}

void TstSingleInstance::files_planted_by_another_user_stop_no_start_data()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("what");

    QTest::newRow("an empty lock file in the shared folder") << QStringLiteral("shared") << QStringLiteral("lock");
    QTest::newRow("a socket in the shared folder") << QStringLiteral("shared") << QStringLiteral("socket");
    QTest::newRow("a socket that takes calls and never answers, in the shared folder")
        << QStringLiteral("shared") << QStringLiteral("listening");
    QTest::newRow("a lock file given to another user in the private folder")
        << QStringLiteral("private") << QStringLiteral("lock");
    QTest::newRow("a socket given to another user in the private folder")
        << QStringLiteral("private") << QStringLiteral("socket");
#endif
}

// Names in the shared temporary folder can be worked out by anyone. A lock
// planted there kept Quillix waiting 10 s and ending without a window; a
// socket there let every start run unguarded, two windows on one file.
void TstSingleInstance::files_planted_by_another_user_stop_no_start()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QFETCH(QString, where);
    QFETCH(QString, what);

    SharedTemporaryFolder folders;
    QVERIFY(folders.is_valid());
    QTemporaryDir home;
    QVERIFY(home.isValid());
    const QString settings = home.filePath(SETTINGS_NAME);
    int requests = 0;
    SingleInstance first(settings, [&requests] { return ++requests > 0; });
    const QString name = QFileInfo(first.socket_path()).fileName();
    const QString planted = (where == QStringLiteral("shared") ? QDir(folders.shared()).filePath(name)
                                                                : first.socket_path()) +
        (what == QStringLiteral("lock") ? QStringLiteral(".lock") : QString());
    const QByteArray native = QFile::encodeName(planted);
    std::optional<pid_t> planter;
    if (where == QStringLiteral("shared")) {
        planter = as_other_user(
            [&native, &what] {
                if (what == QStringLiteral("lock")) {
                    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
                    return fd >= 0 && ::close(fd) == 0;
                }
                return bind_socket(native, what == QStringLiteral("listening"));
            },
            what == QStringLiteral("listening"));
        if (!planter)
            QSKIP("planting a file as another user needs root");
    } else {
        // No other user may write into a private folder: root gives the file
        // away, as only root could plant one there.
        if (::geteuid() != 0)
            QSKIP("giving a file to another user needs root");
        if (what == QStringLiteral("lock")) {
            QFile lock(planted);
            QVERIFY(lock.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(leave_stale_socket(planted));
        }
        QCOMPARE(::chown(native.constData(), OTHER_USER, OTHER_USER), 0);
    }
    const auto end_planter = qScopeGuard([&planter] {
        if (planter)
            end_child(*planter);
    });

    QElapsedTimer clock;
    clock.start();
    QCOMPARE(first.start(), Role::First);
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY2(!first.socket_path().startsWith(folders.shared()), qPrintable(first.socket_path()));

    LaterStart later(settings, {});
    QTRY_VERIFY(later.done());
    QCOMPARE(later.role(), Role::Second);
    QCOMPARE(requests, 1);
    if (where == QStringLiteral("shared"))
        QVERIFY(QFileInfo(planted).exists());
#endif
}

void TstSingleInstance::socket_folder_is_private_or_none_data()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    // The runtime folder: none, private, open to others, another user's.
    QTest::addColumn<QString>("runtime");
    // "quillix" in the cache folder: missing, open to others, another user's,
    // a link to a private folder, or not to be made (the cache folder is a
    // file).
    QTest::addColumn<QString>("cache");
    // Where the socket goes: "runtime", "cache" or "none".
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("problem");

    QTest::newRow("the runtime folder when it is private")
        << QStringLiteral("private") << QStringLiteral("missing") << QStringLiteral("runtime") << QString();
    QTest::newRow("a runtime folder open to others is passed over")
        << QStringLiteral("open") << QStringLiteral("missing") << QStringLiteral("cache") << QString();
    QTest::newRow("another user's runtime folder is passed over")
        << QStringLiteral("foreign") << QStringLiteral("missing") << QStringLiteral("cache") << QString();
    QTest::newRow("without a runtime folder, one made private in the cache folder")
        << QStringLiteral("none") << QStringLiteral("missing") << QStringLiteral("cache") << QString();
    QTest::newRow("a folder in the cache open to others is not trusted")
        << QStringLiteral("none") << QStringLiteral("open") << QStringLiteral("none")
        << QStringLiteral("允许其他用户访问");
    QTest::newRow("another user's folder in the cache is not trusted")
        << QStringLiteral("none") << QStringLiteral("foreign") << QStringLiteral("none")
        << QStringLiteral("不属于当前用户");
    QTest::newRow("a link in its place is not trusted")
        << QStringLiteral("none") << QStringLiteral("link") << QStringLiteral("none") << QStringLiteral("不是文件夹");
    QTest::newRow("a folder that cannot be made")
        << QStringLiteral("none") << QStringLiteral("blocked") << QStringLiteral("none")
        << QStringLiteral("无法创建文件夹");
#endif
}

// Without a private folder the start neither waits nor falls back to the
// shared one: it is Alone at once, with the reason for the user.
void TstSingleInstance::socket_folder_is_private_or_none()
{
#ifdef Q_OS_WIN
    QSKIP("the socket, its folder and the lock are the POSIX side; tst_windows_app and tst_windows_files cover the pipe per user and session");
#else
    QFETCH(QString, runtime);
    QFETCH(QString, cache);
    QFETCH(QString, expected);
    QFETCH(QString, problem);

    SharedTemporaryFolder folders;
    QVERIFY(folders.is_valid());
    const bool needs_root = runtime == QStringLiteral("foreign") || cache == QStringLiteral("foreign");
    if (needs_root && ::geteuid() != 0)
        QSKIP("giving a folder to another user needs root");
    const QString runtime_folder = folders.user(QStringLiteral("runtime"));
    if (runtime != QStringLiteral("none")) {
        QVERIFY(QDir().mkdir(runtime_folder));
        QCOMPARE(::chmod(QFile::encodeName(runtime_folder).constData(), runtime == QStringLiteral("open") ? 0755 : 0700),
                 0);
        if (runtime == QStringLiteral("foreign"))
            QCOMPARE(::chown(QFile::encodeName(runtime_folder).constData(), OTHER_USER, OTHER_USER), 0);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime_folder));
    }
    const QString quillix_folder = QDir(folders.cache()).filePath(QStringLiteral("quillix"));
    if (cache == QStringLiteral("blocked")) {
        QFile file(folders.cache());
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (cache != QStringLiteral("missing")) {
        QVERIFY(QDir().mkpath(folders.cache()));
        if (cache == QStringLiteral("link")) {
            QVERIFY(QDir().mkdir(folders.user(QStringLiteral("elsewhere"))));
            QVERIFY(QFile::link(folders.user(QStringLiteral("elsewhere")), quillix_folder));
        } else {
            QVERIFY(QDir().mkdir(quillix_folder));
            QCOMPARE(::chmod(QFile::encodeName(quillix_folder).constData(), 0777), 0);
            if (cache == QStringLiteral("foreign"))
                QCOMPARE(::chown(QFile::encodeName(quillix_folder).constData(), OTHER_USER, OTHER_USER), 0);
        }
    }

    const quillix::SocketFolder folder = quillix::private_socket_folder();
    QTemporaryDir home;
    QVERIFY(home.isValid());
    SingleInstance instance(home.filePath(SETTINGS_NAME), [] { return true; });
    QElapsedTimer clock;
    clock.start();
    const Role role = instance.start();
    QVERIFY2(clock.elapsed() < 3000, qPrintable(QString::number(clock.elapsed())));
    if (expected == QStringLiteral("none")) {
        QCOMPARE(folder.path, QString());
        QVERIFY2(folder.problem.contains(problem), qPrintable(folder.problem));
        QCOMPARE(role, Role::Alone);
        QCOMPARE(instance.problem(), folder.problem);
        QVERIFY(quillix::unguarded_start_text(instance.problem()).contains(folder.problem));
    } else {
        QCOMPARE(folder.problem, QString());
        QCOMPARE(folder.path, expected == QStringLiteral("runtime") ? runtime_folder : quillix_folder);
        QCOMPARE(role, Role::First);
        QCOMPARE(QFileInfo(instance.socket_path()).absolutePath(), folder.path);
        struct stat info { };
        QCOMPARE(::lstat(QFile::encodeName(folder.path).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
    }
    // Nothing goes to the shared folder, whatever happens.
    QCOMPARE(QDir(folders.shared()).entryList({QStringLiteral("quillix-*")}, QDir::AllEntries | QDir::System),
             QStringList());
#endif
}

QTEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
