#include "app/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <QWidget>

#include <sys/un.h>
#include <unistd.h>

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

}  // namespace

QString default_socket_folder()
{
    // The runtime folder is the user's alone; in the shared temporary folder
    // the socket's own rights keep others out.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const QFileInfo info(runtime);
    if (!runtime.isEmpty() && info.isAbsolute() && info.isDir() && info.ownerId() == ::getuid())
        return runtime;
    return QDir::tempPath();
}

SingleInstance::SingleInstance(const QString& settings_path, std::function<bool()> on_request,
                               const QString& socket_folder, QObject* parent)
    : QObject(parent), on_request_(std::move(on_request))
{
    // One file reached through a linked home folder is still one file.
    const QFileInfo settings(settings_path);
    const QString folder = settings.absoluteDir().canonicalPath();
    const QString file = folder.isEmpty() ? settings.absoluteFilePath() : QDir(folder).filePath(settings.fileName());
    const QByteArray hash =
        QCryptographicHash::hash(QFile::encodeName(file), QCryptographicHash::Sha256).toHex().left(HASH_DIGITS);
    socket_path_ =
        QDir(socket_folder).filePath(QStringLiteral("quillix-%1-%2").arg(::getuid()).arg(QString::fromLatin1(hash)));
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::start()
{
    if (QFile::encodeName(socket_path_).size() >= qsizetype(sizeof(sockaddr_un::sun_path)))
        return Role::Alone;
    QLockFile lock(socket_path_ + QStringLiteral(".lock"));
    // A lock whose process is gone is taken over whatever its age.
    lock.setStaleLockTime(0);
    const QDeadlineTimer deadline(SETTLE_MS);
    for (;;) {
        if (!lock.tryLock(int(deadline.remainingTime()))) {
            // Held this long, it is held by a start that waits for a living
            // first one: opening a second editor of the file is the worse risk.
            return lock.error() == QLockFile::LockFailedError ? Role::Second : Role::Alone;
        }
        switch (ask_first()) {
        case Answer::Shown:
        case Answer::Busy:
            return Role::Second;
        case Answer::Foreign:
            return Role::Alone;
        case Answer::NoServer:
            return listen() ? Role::First : Role::Alone;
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

SingleInstance::Answer SingleInstance::ask_first()
{
    // A socket of another user's in the shared temporary folder is neither
    // asked nor replaced.
    if (const QFileInfo info(socket_path_); info.exists() && info.ownerId() != ::getuid())
        return Answer::Foreign;
    QLocalSocket socket;
    socket.connectToServer(socket_path_);
    if (!socket.waitForConnected(CONNECT_MS))
        return socket.error() == QLocalSocket::SocketTimeoutError ? Answer::Busy : Answer::NoServer;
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
