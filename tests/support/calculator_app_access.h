#pragma once

// What tests and benchmarks may reach inside the application object: its
// parts, and the options, set directly as a hand-edited settings file would
// set them.

#include "window/calculator_app.h"
#include "window/context_menu.h"
#include "sheet/idle_scheduler.h"
#include "store/settings_writer.h"
#include "window/sheet_export.h"

namespace quillix {

class TextArea;
class TotalsBar;

struct CalculatorAppTestAccess {
    static AppOptions& options(CalculatorApp& app) { return app.options_; }
    static TextArea* text_area(const CalculatorApp& app) { return app.text_area; }
    static ContextMenu& menu(const CalculatorApp& app) { return *app.context_menu; }
    static TotalsBar* totals_bar(const CalculatorApp& app) { return app.totals_bar_; }
    static bool& is_updating(CalculatorApp& app) { return app.is_updating; }
    // Text set by a test stands as the text brought back at start does:
    // before the history begins.
    static void forget_history(CalculatorApp& app) { app.history_.clear(); }
    static const EditHistory& history(const CalculatorApp& app) { return app.history_; }
    // Waits until the settings file holds what the last option change asked
    // for, and the window has heard how the writes went.
    static void finish_settings_writes(CalculatorApp& app) { app.settings_writer_->wait_for_writes(); }
    // The print and PDF jobs, which paint in the background.
    static SheetExport& sheet_export(const CalculatorApp& app) { return *app.sheet_export_; }
    // Keeps no history from now on, as a build without one would.
    static void stop_history(CalculatorApp& app) { app.history_paused_ = true; }
    // The work of idle time, to be held and run on a test's own terms.
    static IdleScheduler& scheduler(const CalculatorApp& app) { return *app.scheduler_; }
};

}  // namespace quillix
