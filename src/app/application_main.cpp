#include "app/application_main.h"

#include "window/app_services.h"
#include "window/calculator_app.h"
#include "store/settings_file.h"
#include "window/single_instance.h"
#include "platform/termination_signals.h"
#include "ui/toolkit_translations.h"
#include "ui/window_icon.h"

#include <QApplication>
#include <QLocale>
#include <QPointer>
#include <QWidget>

namespace quillix {

namespace {

// The window as a later start sees it: none yet while this one builds it
// (it is about to show, so the request is served), and gone for good once
// it has closed (this run is ending, so the later start takes over).
struct ShownWindow {
    bool shown = false;
    QPointer<QWidget> window;
};

bool serve_show_request(const ShownWindow& front)
{
    if (!front.shown)
        return true;
    if (!front.window || !front.window->isVisible())
        return false;
    bring_to_front(*front.window);
    return true;
}

// A signal ends the run at once: whoever sent it waits for no answer, and a
// box left waiting for a user who is gone would keep the run from ending.
// The text is saved where it can be, the settings file or the recovery file,
// without a box.
void end_on_signal(CalculatorApp& calculator)
{
    calculator.end_without_asking();
    // Leaves every event loop, a box's as well as the window's.
    QCoreApplication::exit(0);
}

}  // namespace

int run_quillix(QApplication& application, const std::function<void(CalculatorApp&)>& started)
{
    ShownWindow front;
    SingleInstance instance(settings_file_path(), [&front] { return serve_show_request(front); });
    // Another window edits this settings file: it has been asked to come to
    // the front, and a second editor of the file would overwrite its text.
    const SingleInstance::Role role = instance.start();
    if (role == SingleInstance::Role::Second)
        return 0;

    install_toolkit_translations(application, QLocale());
    // Nothing keeps a second window off this file: the user is told, not
    // locked out.
    if (role == SingleInstance::Role::Alone) {
        AppServices::platform().show_message(nullptr, MessageBoxRequest{MessageBoxRequest::Kind::Warning,
                                                                        unguarded_start_title(),
                                                                        unguarded_start_text(instance.problem())});
    }
    // Lets the desktop tie the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(APP_ID);
    QWidget window;
    CalculatorApp calculator(&window);
    TerminationSignals termination([&calculator] { end_on_signal(calculator); });
    window.show();
    front.window = &window;
    front.shown = true;
    if (started)
        started(calculator);
    return QApplication::exec();
}

}  // namespace quillix
