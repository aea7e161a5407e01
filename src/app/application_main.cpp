#include "app/application_main.h"

#include "app/calculator_app.h"
#include "app/termination_signals.h"
#include "ui/toolkit_translations.h"
#include "ui/window_icon.h"

#include <QApplication>
#include <QLocale>
#include <QWidget>

namespace quillix {

int run_quillix(QApplication& application, const std::function<void(CalculatorApp&)>& started)
{
    install_toolkit_translations(application, QLocale());
    // Lets the desktop tie the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(APP_ID);
    QWidget window;
    CalculatorApp calculator(&window);
    // A signal closes the window as its close button does: settings saved.
    TerminationSignals termination([&window] { window.close(); });
    window.show();
    if (started)
        started(calculator);
    return QApplication::exec();
}

}  // namespace quillix
