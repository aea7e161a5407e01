#pragma once

// One window per settings file. Two windows on one file overwrite each
// other's text (the last to close wins), so a later start of Quillix on the
// same file asks the running one to show its window, and ends.

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace quillix {

// The folder for the lock and the socket, or why there is none. Their names
// can be worked out by anyone, so they go where no one else can make a file:
// a file planted in a shared folder would keep Quillix from starting (a lock)
// or let a second window open on the same file (a socket).
struct SocketFolder {
    QString path;  // empty when there is none
    QString problem;  // why, in the user's words, when there is none
};

// The user's runtime folder when it is a folder of the user's own that no one
// else may enter; else "quillix" in the user's cache folder, made so if
// missing and checked alike.
[[nodiscard]] SocketFolder private_socket_folder();

// Why `folder` may not hold the lock and the socket: it is no folder (a link
// included), another user's, or open to others. Nullopt when it may.
[[nodiscard]] std::optional<QString> private_folder_fault(const QString& folder);

// The warning for a start that cannot tell whether another window edits the
// same settings file, for `problem`.
[[nodiscard]] QString unguarded_start_title();
[[nodiscard]] QString unguarded_start_text(const QString& problem);

// The first start on a settings file listens on a local socket named for
// the user and the file; a later start connects to it and asks for the
// window. Only the user can connect. Settling which start is which happens
// under a lock file, so two starts at the same moment cannot both listen.
class SingleInstance : public QObject {
    Q_OBJECT

public:
    enum class Role {
        First,  // this start serves the file; later starts reach it
        Second,  // another Quillix serves the file and has been asked to show its window
        Alone,  // no socket could be set up: this start runs unguarded; problem() says why
    };

    // `on_request` runs on the first start's event loop for each later start:
    // it brings the window to the front and gives true, or gives false when
    // there is no window any more (that run is ending), so that the later
    // start waits for it to end and then takes its place.
    // The lock and the socket go into `socket_folder`, private_socket_folder()
    // when it is empty; a folder that is not private leaves the start Alone.
    SingleInstance(const QString& settings_path, std::function<bool()> on_request, const QString& socket_folder = {},
                   QObject* parent = nullptr);
    ~SingleInstance() override;

    // Settles the role of this start; called once, before any window exists.
    // Blocks for a few seconds at most, when the first start is busy or ending.
    [[nodiscard]] Role start();

    // The socket's path: the folder, the user's id and a hash of the settings
    // file's canonical path (a path of any length gives a name that fits); on
    // Windows the name of a named pipe with the same parts and the session.
    // Empty when there is no folder for it.
    [[nodiscard]] const QString& socket_path() const { return socket_path_; }
    // The lock file under which the role is settled, in the same folder.
    [[nodiscard]] const QString& lock_path() const { return lock_path_; }
    // Why the start is Alone, in the user's words.
    [[nodiscard]] const QString& problem() const { return problem_; }

private:
    enum class Answer { Shown, Ending, NoServer, Busy, Foreign };

    [[nodiscard]] Answer ask_first();
    void remove_if_nameless(const QString& lock_path);
    [[nodiscard]] bool listen();
    [[nodiscard]] bool remove_if_foreign(const QString& path);
    void on_new_connection();
    void on_readable(QLocalSocket* socket);

    QString socket_path_;
    QString lock_path_;
    QString problem_;
    std::function<bool()> on_request_;
    QLocalServer* server_ = nullptr;
};

// Shows `window` in front of the others: restored if minimised (maximised or
// full screen again if it was), raised and made active.
void bring_to_front(QWidget& window);

}  // namespace quillix
