#pragma once

// What tests and benchmarks may reach inside the application object: its
// parts, and the options to read. Options are changed as the user changes
// them: from the menu, its dialogs, or a settings file read at start.

#include "window/calculator_app.h"
#include "window/context_menu.h"
#include "window/history_controller.h"
#include "sheet/idle_scheduler.h"
#include "window/session.h"
#include "store/settings_writer.h"
#include "window/sheet_export.h"

namespace quillix {

class TextArea;
class TotalsBar;

struct CalculatorAppTestAccess {
    static const AppOptions& options(const CalculatorApp& app) { return app.options_; }
    static TextArea* text_area(const CalculatorApp& app) { return app.text_area; }
    static ContextMenu& menu(const CalculatorApp& app) { return *app.context_menu; }
    static TotalsBar* totals_bar(const CalculatorApp& app) { return app.totals_bar_; }
    // Text set by a test stands as the text brought back at start does:
    // before the history begins.
    static void forget_history(CalculatorApp& app) { app.history_->history().clear(); }
    static const EditHistory& history(const CalculatorApp& app) { return app.history_->history(); }
    // Waits until the settings file holds what the last option change asked
    // for, and the window has heard how the writes went.
    static void finish_settings_writes(CalculatorApp& app) { app.session_->settings_writer().wait_for_writes(); }
    // The print and PDF jobs, which paint in the background.
    static SheetExport& sheet_export(const CalculatorApp& app) { return *app.sheet_export_; }
    // Keeps no history from now on, as a build without one would.
    static void stop_history(CalculatorApp& app) { app.history_->stop(); }
    // The work of idle time, to be held and run on a test's own terms.
    static IdleScheduler& scheduler(const CalculatorApp& app) { return *app.scheduler_; }
};

}  // namespace quillix
