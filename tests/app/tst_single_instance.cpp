// One window per settings file: a later start finds the running one and asks
// for its window, a socket left by a killed Quillix is taken over, and a run
// that is ending hands the file over to the start that waits for it.

#include "app/single_instance.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <memory>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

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

}  // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT

private slots:
    void later_start_asks_the_first_for_its_window();
    void stale_socket_is_taken_over();
    void ending_run_hands_over_to_the_waiting_start();
    void bring_to_front_restores_a_minimised_window_data();
    void bring_to_front_restores_a_minimised_window();
};

void TstSingleInstance::later_start_asks_the_first_for_its_window()
{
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
}

void TstSingleInstance::stale_socket_is_taken_over()
{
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
}

void TstSingleInstance::ending_run_hands_over_to_the_waiting_start()
{
    QTemporaryDir sockets;
    QTemporaryDir home;
    QVERIFY(sockets.isValid() && home.isValid());
    // Its window is closed and it still saves: it answers no request, and
    // its socket goes only once it is done.
    std::unique_ptr<SingleInstance> ending;
    ending = std::make_unique<SingleInstance>(
        home.filePath(SETTINGS_NAME),
        [&ending] {
            QTimer::singleShot(200, [&ending] { ending.reset(); });
            return false;
        },
        sockets.path());
    QCOMPARE(ending->start(), Role::First);

    LaterStart later(home.filePath(SETTINGS_NAME), sockets.path());
    QTRY_VERIFY(later.done());
    QVERIFY(!ending);
    QCOMPARE(later.role(), Role::First);
}

void TstSingleInstance::bring_to_front_restores_a_minimised_window_data()
{
    QTest::addColumn<bool>("maximised");

    QTest::newRow("minimised from a normal window") << false;
    QTest::newRow("minimised from a maximised window stays maximised") << true;
}

void TstSingleInstance::bring_to_front_restores_a_minimised_window()
{
    QFETCH(bool, maximised);

    QWidget window;
    window.resize(300, 200);
    if (maximised)
        window.showMaximized();
    else
        window.show();
    window.setWindowState(window.windowState() | Qt::WindowMinimized);
    QVERIFY(window.isMinimized());

    quillix::bring_to_front(window);
    QVERIFY(!window.isMinimized());
    QVERIFY(window.isVisible());
    QCOMPARE(window.isMaximized(), maximised);
}

QTEST_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
