#pragma once

// How a run ends with its text safe. The close button saves, and when the
// save fails keeps the window and asks: try again, save the text as a file
// of its own, or quit without saving after a second question. The end of a
// desktop session and a signal wait for no one: they save what they can,
// without a box.

#include "window/app_services.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace quillix {

class RecoveryKeeper;

class CloseGuard {
public:
    struct Steps {
        // Puts the text read at start into the text area, if not yet there.
        std::function<void()> bring_text_back;
        // Writes the settings file with the options and the text; nullopt
        // on success, else why it failed.
        std::function<std::optional<QString>()> save_settings;
        // The whole text, lines joined by "\n".
        std::function<QString()> text;
    };

    // Boxes and dialogs open over `window` through `services`, which must
    // outlive the guard.
    CloseGuard(QWidget* window, RecoveryKeeper& recovery, const AppServices& services, Steps steps);

    // The window's close was asked for: true when it may close, the text
    // saved or the user having let it go.
    [[nodiscard]] bool close_requested();

    // Saves without asking anyone, for a desktop session that ends: the
    // settings file, else the recovery file, keeps the text.
    void save_without_asking();
    // The same for a run about to end: a question still waiting for the
    // user then lets the window go.
    void end_without_asking();

private:
    [[nodiscard]] bool save_as();
    void show_error(const QString& title, const QString& text);

    QWidget* window_;
    RecoveryKeeper& recovery_;
    const AppServices& services_;
    Steps steps_;
    // A question about a failed close is open.
    bool asking_ = false;
    // The run is ending without asking.
    bool ending_ = false;
};

}  // namespace quillix
