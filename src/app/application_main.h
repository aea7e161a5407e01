#pragma once

// The whole program once QApplication exists: what main() runs, and what a
// test runs in a child process to meet the real start-up and shutdown.

#include <functional>

class QApplication;

namespace quillix {

class CalculatorApp;

// Builds the window, shows it and runs the event loop until it is closed;
// `started` (if any) is called once the window is shown. Gives the event
// loop's exit code; or 0 at once, building nothing, when a Quillix already
// runs on the same settings file: that one is asked to show its window.
int run_quillix(QApplication& application, const std::function<void(CalculatorApp&)>& started = {});

}  // namespace quillix
