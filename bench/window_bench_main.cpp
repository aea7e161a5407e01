#include "window_bench_main.h"

#include "bench_runner.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QtGlobal>

namespace quillix::bench {

namespace {

// The offscreen platform warns on every window shown that it cannot pass
// size hints on; that says nothing about the calculator and would bury the
// results.
QtMessageHandler qt_message_handler = nullptr;

void drop_size_hint_warnings(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (!message.contains(QLatin1String("propagateSizeHints")))
        qt_message_handler(type, context, message);
}

}  // namespace

int run_window_benchmarks(int argc, char** argv)
{
    // The window needs no display; a caller may still choose a platform
    // (xcb shows what the X11 selection costs).
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The calculator works out its settings path from HOME; nothing it does
    // here may touch the real home folder.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    qt_message_handler = qInstallMessageHandler(drop_size_hint_warnings);
    QApplication application(argc, argv);
    // A blinking cursor repaints on its own timer; without it every paint a
    // benchmark waits for is one the benchmark caused.
    QApplication::setCursorFlashTime(0);
    return run_benchmarks(argc, argv);
}

}  // namespace quillix::bench
