#include "window/single_instance.h"

#include "platform/foreground.h"
#include "platform/private_folder.h"
#include "store/stored_file.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

namespace quillix {

namespace {

// A later start's one request, and the first start's answer once its window
// is in front.
constexpr char REQUEST[] = "show\n";
constexpr char ANSWER[] = "shown\n";
// Anything longer without a line end is no request of Quillix.
constexpr qint64 MAX_REQUEST_BYTES = 64;

// Enough hex digits of the hash that two settings files never meet, few
// enough that the socket's path stays short.
constexpr int HASH_DIGITS = 24;
// A listening socket accepts at once even while its program is busy.
constexpr int CONNECT_MS = 1000;
// The first start answers from its event loop, which a long calculation may
// hold for a while; the request waits there and is served all the same.
constexpr int ANSWER_MS = 3000;
// How long a start waits for the lock, and for an ending first start to go.
constexpr int SETTLE_MS = 10'000;
constexpr int ENDING_POLL_MS = 50;
// How old a lock file that names no process must be before it goes.
constexpr qint64 NAMELESS_LOCK_AGE_MS = 2000;

QString native_path(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

}  // namespace

std::optional<QString> private_folder_fault(const QString& folder)
{
    const std::optional<FolderFault> fault = private_folder_fault_of(folder);
    if (!fault)
        return std::nullopt;
    switch (fault->kind) {
    case FolderFault::Kind::Unreachable:
        return QStringLiteral("无法使用文件夹 %1：%2")
            .arg(native_path(folder), file_error_text(fault->error_number, FileAccess::Read));
    case FolderFault::Kind::NotAFolder:
        return QStringLiteral("%1 不是文件夹").arg(native_path(folder));
    case FolderFault::Kind::OtherOwner:
        return QStringLiteral("文件夹 %1 不属于当前用户").arg(native_path(folder));
    case FolderFault::Kind::OpenToOthers:
        return QStringLiteral("文件夹 %1 允许其他用户访问").arg(native_path(folder));
    }
    return std::nullopt;
}

SocketFolder private_socket_folder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (QDir::isAbsolutePath(runtime) && !private_folder_fault(runtime))
        return {runtime, {}};
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::GenericCacheLocation);
    if (cache.isEmpty())
        return {{}, QStringLiteral("找不到缓存文件夹")};
    const QString folder = QDir(cache).filePath(QStringLiteral("quillix"));
    // Made with no rights for anyone else; one that is there already is
    // taken only as it is, never mended.
    (void)QDir().mkpath(cache);
    if (const int error = make_private_folder(folder); error != 0) {
        const QString reason = file_error_text(error, FileAccess::Write);
        return {{}, QStringLiteral("无法创建文件夹 %1：%2").arg(native_path(folder), reason)};
    }
    if (const std::optional<QString> fault = private_folder_fault(folder))
        return {{}, *fault};
    return {folder, {}};
}

QString unguarded_start_title()
{
    return QStringLiteral("无法确认其他窗口");
}

QString unguarded_start_text(const QString& problem)
{
    return QStringLiteral("无法确认是否已有 Quillix 窗口在编辑同一个设置文件：%1。\n"
                          "如果已经打开了一个窗口，请关闭这个窗口，否则两个窗口会互相覆盖保存的内容。")
        .arg(problem);
}

SingleInstance::SingleInstance(const QString& settings_path, std::function<bool()> on_request,
                               const QString& socket_folder, QObject* parent)
    : QObject(parent), on_request_(std::move(on_request))
{
    const SocketFolder folder =
        socket_folder.isEmpty() ? private_socket_folder()
                                : SocketFolder{socket_folder, private_folder_fault(socket_folder).value_or(QString())};
    if (!folder.problem.isEmpty()) {
        problem_ = folder.problem;
        return;
    }
    // One file reached through a linked home folder is still one file.
    const QFileInfo settings(settings_path);
    const QString settings_folder = settings.absoluteDir().canonicalPath();
    const QString file = settings_folder.isEmpty() ? settings.absoluteFilePath()
                                                   : QDir(settings_folder).filePath(settings.fileName());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(file), QCryptographicHash::Sha256).toHex().left(HASH_DIGITS);
    const QString name = QStringLiteral("quillix-%1-%2").arg(user_tag(), QString::fromLatin1(hash));
    socket_path_ = local_channel_name(folder.path, name);
    lock_path_ = QDir(folder.path).filePath(name + QStringLiteral(".lock"));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start()
{
    if (!problem_.isEmpty())
        return Role::Alone;
    if (QFile::encodeName(socket_path_).size() > max_local_socket_path_bytes()) {
        problem_ = QStringLiteral("路径太长：%1").arg(native_path(socket_path_));
        return Role::Alone;
    }
    if (!remove_if_foreign(lock_path_) || !remove_if_foreign(socket_path_))
        return Role::Alone;
    remove_if_nameless(lock_path_);
    QLockFile lock(lock_path_);
    // A lock whose process is gone is taken over whatever its age.
    lock.setStaleLockTime(0);
    const QDeadlineTimer deadline(SETTLE_MS);
    for (;;) {
        if (!lock.tryLock(int(deadline.remainingTime()))) {
            // Held this long, it is held by a start that waits for a living
            // first one: opening a second editor of the file is the worse risk.
            if (lock.error() == QLockFile::LockFailedError)
                return Role::Second;
            problem_ = QStringLiteral("无法创建 %1").arg(native_path(lock_path_));
            return Role::Alone;
        }
        switch (ask_first()) {
        case Answer::Shown:
        case Answer::Busy:
            return Role::Second;
        case Answer::Foreign:
            problem_ = QStringLiteral("%1 被另一个程序占用").arg(native_path(socket_path_));
            return Role::Alone;
        case Answer::NoServer:
            if (listen())
                return Role::First;
            problem_ = QStringLiteral("无法在 %1 建立本地连接").arg(native_path(socket_path_));
            return Role::Alone;
        case Answer::Ending:
            break;
        }
        // The first start still saves; its socket goes only once it has.
        lock.unlock();
        if (deadline.hasExpired())
            return Role::Second;
        QThread::msleep(ENDING_POLL_MS);
    }
}

// A lock file that names no process (left empty or half written by a start
// that died between making and writing it) can never be found stale, and
// would hold every later start off for good. A start writes it within
// microseconds, so one this old is no start's at work.
void SingleInstance::remove_if_nameless(const QString& lock_path)
{
    const QFileInfo info(lock_path);
    if (!info.exists() || info.lastModified().msecsTo(QDateTime::currentDateTime()) < NAMELESS_LOCK_AGE_MS)
        return;
    // The lock's first line is the number of the process that holds it.
    QFile lock(lock_path);
    if (!lock.open(QIODevice::ReadOnly))
        return;
    bool is_number = false;
    const qint64 pid = lock.readLine(MAX_REQUEST_BYTES).trimmed().toLongLong(&is_number);
    lock.close();
    if (!is_number || pid <= 0)
        QFile::remove(lock_path);
}

// In a folder of the user's own only root can put a file of another user's:
// it is no lock or socket of this user's Quillix, and goes, so that it can
// neither keep this start waiting nor answer it. False, with the problem,
// when it cannot go.
bool SingleInstance::remove_if_foreign(const QString& path)
{
    if (!is_another_users_file(path, false))
        return true;
    const int error = remove_file(path);
    if (error == 0)
        return true;
    const QString reason = file_error_text(error, FileAccess::Write);
    problem_ = QStringLiteral("无法删除另一个用户的文件 %1：%2").arg(native_path(path), reason);
    return false;
}

SingleInstance::Answer SingleInstance::ask_first()
{
    // Another user's socket put there after the check is neither asked nor
    // replaced.
    if (is_another_users_file(socket_path_, true))
        return Answer::Foreign;
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(CONNECT_MS))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Answer::Busy : Answer::NoServer;
    // This start is the one the user just made, which the system lets take
    // the foreground; the first start, which shows the window, needs that
    // right handed over.
    let_peer_take_foreground(socket.socketDescriptor());
    socket.write(REQUEST);
    socket.waitForBytesWritten(CONNECT_MS);
    const QDeadlineTimer answer_deadline(ANSWER_MS);
    while (!socket.canReadLine()) {
        if (socket.state() != QLocalSocket::ConnectedState)
            return Answer::Ending;
        if (answer_deadline.hasExpired())
            return Answer::Busy;
        socket.waitForReadyRead(int(answer_deadline.remainingTime()));
    }
    return socket.readLine() == ANSWER ? Answer::Shown : Answer::Foreign;
}

bool SingleInstance::listen()
{
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    // Nothing answered: a socket still there was left by a Quillix that was
    // killed.
    QLocalServer::removeServer(socket_path_);
    if (!server->listen(socket_path_)) {
        delete server;
        return false;
    }
    connect(server, &QLocalServer::newConnection, this, &SingleInstance::on_new_connection);
    server_ = server;
    return true;
}

void SingleInstance::on_new_connection()
{
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { on_readable(socket); });
    }
}

void SingleInstance::on_readable(QLocalSocket* socket)
{
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MAX_REQUEST_BYTES) {
            socket->abort();
            socket->deleteLater();
        }
        return;
    }
    // Without an answer the asking start waits for this run to end.
    if (socket->readLine() == REQUEST && on_request_ && on_request_())
        socket->write(ANSWER);
    socket->disconnectFromServer();
}

void bring_to_front(QWidget& window)
{
    window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    window.show();
    window.raise();
    window.activateWindow();
}

}  // namespace quillix
