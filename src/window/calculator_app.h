#pragma once

// The calculator's application object: the options, the window's parts and
// the wiring between them. Each job is a part of its own: the stored text
// and options (Session), undo and redo (HistoryController), the options the
// menu and dialogs change (OptionsController), the totals (TotalsController),
// print and PDF (SheetExport), the pass after a key (LivePass), the input
// policy (InputController), the menu (ContextMenu), the writing of the
// document (PassWriter), the colours (ColorTagger), the results that wait
// for idle time (SheetCalculation), all work of idle time shared out by one
// IdleScheduler.

#include "store/app_options.h"
#include "window/app_services.h"
#include "window/input_controller.h"

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <map>
#include <memory>

class QFrame;
class QWidget;

namespace quillix {

class ColorTagger;
class ColoringJob;
class ContextMenu;
class DropLanding;
class HistoryController;
class IdleScheduler;
class IncomingTextLimit;
class LivePass;
class NoticeBar;
class OptionsController;
class PassWriter;
class Session;
class SheetCalculation;
class SheetExport;
class SheetTotals;
class TextArea;
class TextAreaSheet;
class TextMirror;
class TotalsBar;
class TotalsController;
enum class MenuCommand;

class CalculatorApp : public QObject {
    Q_OBJECT

public:
    // Builds the whole window inside `root` (title, size, icon, text area,
    // colours, bindings, close hook); `root` is shown by the caller.
    explicit CalculatorApp(QWidget* root, AppServices services = AppServices::platform(), QObject* parent = nullptr);
    ~CalculatorApp() override;

    // Full path of the settings file, worked out once at start-up.
    const QString CONFIG_FILE;

    // The options as they stand; menu commands and dialogs change them.
    [[nodiscard]] const AppOptions& options() const { return options_; }

    // Opens the right-click menu at `screen_position`, its check marks
    // showing the options.
    void show_context_menu(const QPoint& screen_position);

    // One pass of the line processor over the cursor's line.
    void process_current_line();
    // Recolours what changed since the last recolouring; the result equals
    // recolouring the whole text.
    void apply_color_tags();
    // True while lines of a large paste are still being coloured in idle time.
    [[nodiscard]] bool has_pending_colours() const;
    // True while the lines of a long text still follow an option change, or
    // pasted lines wait for their results, in idle time.
    [[nodiscard]] bool has_pending_recalculation() const;
    // True while changed lines still wait to be counted in the totals shown.
    [[nodiscard]] bool has_pending_totals() const;

    void load_settings();
    // Writes the options and the text on the settings writer's thread; a
    // failure is told in the error box once it has come back.
    void save_settings();
    // For a run that must end at once, with nobody to ask (a signal): the
    // text is saved where it can be, the settings file or the recovery file,
    // and a question still open lets the window go.
    void end_without_asking();

    // Menu commands.
    void clear_all();
    // Puts the capital form (壹仟元整) of the result at the cursor, or of
    // the total of a selection of lines, on the clipboard; nothing when there
    // is none.
    void copy_capital_amount();
    // Puts the total as the bar shows it on the clipboard; nothing when no
    // line counts. Lines still waiting for their results or their judging
    // are brought up to date first; cancelled, nothing is copied.
    void copy_total();
    // The sheet on paper: the selected lines when two or more are selected,
    // else every line, with their totals, as they stand when the command is
    // given. Printing asks the print dialog first; the PDF asks for a file
    // name and writes the file whole or not at all. The pages are painted in
    // the background, with a progress window and 取消.
    void print_sheet();
    void export_pdf();
    // The check items; the option takes the item's state.
    void toggle_thousands_separator();
    void toggle_restrict_input();
    void toggle_topmost();
    void toggle_auto_copy();
    void change_digit_color();
    void change_operator_color();
    void change_result_color();
    void change_font();
    void set_decimal_places();
    void show_about();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Tests reach the parts and set options directly, as a hand-edited
    // settings file would.
    friend struct CalculatorAppTestAccess;

    // The close hook: true when the window may close.
    bool on_closing();
    void _on_menu_command(MenuCommand command);
    void _create_widgets();
    void _create_idle_work();
    void _create_controllers();
    void _connect_input();
    void _connect_menu();

    AppOptions options_;
    AppServices services_;
    QWidget* root;
    QFrame* text_frame = nullptr;
    TextArea* text_area = nullptr;
    ContextMenu* context_menu = nullptr;
    InputController* input_ = nullptr;
    ColorTagger* color_tagger_ = nullptr;
    std::unique_ptr<TextAreaSheet> sheet_area_;
    std::unique_ptr<PassWriter> writer_;
    IdleScheduler* scheduler_ = nullptr;
    ColoringJob* coloring_ = nullptr;
    SheetCalculation* calculation_ = nullptr;
    TextMirror* mirror_ = nullptr;
    SheetTotals* totals_ = nullptr;
    TotalsBar* totals_bar_ = nullptr;
    NoticeBar* notice_bar_ = nullptr;
    Session* session_ = nullptr;
    std::unique_ptr<HistoryController> history_;
    OptionsController* options_controller_ = nullptr;
    TotalsController* totals_controller_ = nullptr;
    SheetExport* sheet_export_ = nullptr;
    std::unique_ptr<LivePass> live_pass_;
    std::unique_ptr<IncomingTextLimit> incoming_limit_;
    std::unique_ptr<DropLanding> drops_;
    // The menu's commands that are no check item, each with what it does.
    std::map<MenuCommand, std::function<void()>> menu_commands_;
    // Set for the whole of a pass; key releases that arrive meanwhile run none.
    bool is_updating = false;
};

}  // namespace quillix
