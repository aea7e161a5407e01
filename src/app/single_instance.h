#pragma once

// One window per settings file. Two windows on one file overwrite each
// other's text (the last to close wins), so a later start of Quillix on the
// same file asks the running one to show its window, and ends.

#include <QObject>
#include <QString>

#include <functional>

class QLocalServer;
class QLocalSocket;
class QWidget;

namespace quillix {

// Where the sockets go: the user's runtime folder when there is one, else
// the temporary folder.
[[nodiscard]] QString default_socket_folder();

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
        Alone,  // no socket could be set up: this start runs unguarded
    };

    // `on_request` runs on the first start's event loop for each later start:
    // it brings the window to the front and gives true, or gives false when
    // there is no window any more (that run is ending), so that the later
    // start waits for it to end and then takes its place.
    SingleInstance(const QString& settings_path, std::function<bool()> on_request,
                   const QString& socket_folder = default_socket_folder(), QObject* parent = nullptr);
    ~SingleInstance() override;

    // Settles the role of this start; called once, before any window exists.
    // Blocks for a few seconds at most, when the first start is busy or ending.
    [[nodiscard]] Role start();

    // The socket's path: the folder, the user's id and a hash of the settings
    // file's canonical path (a path of any length gives a name that fits).
    [[nodiscard]] const QString& socket_path() const { return socket_path_; }

private:
    enum class Answer { Shown, Ending, NoServer, Busy, Foreign };

    [[nodiscard]] Answer ask_first();
    [[nodiscard]] bool listen();
    void on_new_connection();
    void on_readable(QLocalSocket* socket);

    QString socket_path_;
    std::function<bool()> on_request_;
    QLocalServer* server_ = nullptr;
};

// Shows `window` in front of the others: restored if minimised (maximised or
// full screen again if it was), raised and made active.
void bring_to_front(QWidget& window);

}  // namespace quillix
