/*
 * Assembles the calculator window. The constructor sets up the window, loads the settings into
 * options_ through the Session, then creates the widgets, the idle-time jobs, the controllers, the
 * input wiring and the menu, in that order because each stage takes parts made by the one before.
 * Document edits go to the TextMirror, whose listener feeds both the SheetTotals and the history;
 * pasted and dropped lines are queued on the SheetCalculation, while typed lines run through
 * LivePass. Close requests pass through an event filter to the Session, which may refuse them, and
 * most public methods just forward to a controller.
 */
#include "window/calculator_app.h"

#include "window/coloring_job.h"
#include "window/context_menu.h"
#include "window/drop_landing.h"
#include "window/history_controller.h"
#include "sheet/idle_scheduler.h"
#include "window/incoming_text_limit.h"
#include "window/live_pass.h"
#include "window/options_controller.h"
#include "sheet/pass_writer.h"
#include "window/session.h"
#include "store/settings_file.h"
#include "sheet/sheet_calculation.h"
#include "window/sheet_export.h"
#include "window/text_area_sheet.h"
#include "sheet/sheet_totals.h"
#include "store/stored_text_capacity.h"
#include "sheet/text_mirror.h"
#include "window/totals_controller.h"

#include "live/line_pass.h"
#include "ui/about_dialog.h"
#include "ui/color_tags.h"
#include "ui/notice_bar.h"
#include "ui/screen_fit.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "ui/window_icon.h"

#include <QEvent>
#include <QFrame>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace quillix {

namespace {

const QString WINDOW_TITLE = QStringLiteral("Quillix（一款专为财务牛马打造的快捷计算工具）");
constexpr int WINDOW_WIDTH = 600;
constexpr int WINDOW_HEIGHT = 400;
constexpr int FRAME_MARGIN = 5;

}  // namespace

CalculatorApp::CalculatorApp(QWidget* root, AppServices services, QObject* parent)
    : QObject(parent), CONFIG_FILE(settings_file_path()), services_(std::move(services)), root(root)
{
    root->setWindowTitle(WINDOW_TITLE);
    // Sizes the window from 600 by 400, passed through fit_to_screen.
    fit_to_screen(*root, QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    set_window_icon_from_file(root);
    // The Session must exist before load_settings(), which only forwards to it.
    session_ = new Session(CONFIG_FILE, options_, services_, root, this);
    load_settings();
    // Comes after load_settings() so the loaded topmost option is the one applied.
    apply_topmost(*root, options_);
    // Widget creation reads options_ for the font, show_totals and colours, so it follows loading.
    _create_widgets();
    _create_idle_work();
    _create_controllers();
    _connect_input();
    _connect_menu();
    // The close hook: the window's close request saves first.
    root->installEventFilter(this);
    // Cleared last: while it is true, actions.run_pass skips the live pass, so no pass can run
    // before every part it uses exists.
    is_updating = false;
}

// The text area may outlive the window's parts (its owner goes last).
CalculatorApp::~CalculatorApp()
{
    // Clearing the three callbacks keeps a text area that outlives this object from calling
    // lambdas that capture this.
    if (text_area) {
        text_area->set_incoming_text_check({});
        text_area->set_drop_handler({});
        text_area->set_selected_text_source({});
    }
}

void CalculatorApp::_create_widgets()
{
    text_frame = new QFrame(root);
    // Zero margins on the root layout; top to bottom it holds the notice bar, the framed text area
    // and the totals bar.
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    notice_bar_ = new NoticeBar(root);
    root_layout->addWidget(notice_bar_);
    root_layout->addWidget(text_frame);
    auto* frame_layout = new QVBoxLayout(text_frame);
    frame_layout->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);

    // The font goes on the frame before the text area exists, so the text
    // area and its viewport inherit it instead of being re-polished for it.
    text_frame->setFont(text_font_of(options_));
    text_area = new TextArea(text_frame);
    frame_layout->addWidget(text_area);
    totals_bar_ = new TotalsBar(root);
    // The bar gets the same text font, which set_text_font makes smaller.
    totals_bar_->set_text_font(text_font_of(options_));
    totals_bar_->setVisible(options_.show_totals);
    root_layout->addWidget(totals_bar_);

    // The tagger is given the palette's text colour together with the options, and it asks the
    // text area for its visible range through the provider set next.
    color_tagger_ =
        new ColorTagger(text_area->document(), tag_colors_of(options_, text_area->palette().color(QPalette::Text)), this);
    color_tagger_->set_visible_range_provider([this] { return text_area->visible_range(); });
    color_tagger_->set_result_format(result_format_of(options_));
    sheet_area_ = std::make_unique<TextAreaSheet>(*text_area, *color_tagger_);
    writer_ = std::make_unique<PassWriter>(*sheet_area_, *sheet_area_);
    mirror_ = new TextMirror(text_area->document(), this);
    totals_ = new SheetTotals(this);
    totals_->set_format(result_format_of(options_));
    totals_->follow(LinesChange{0, {}, mirror_->all_lines()});
    context_menu = new ContextMenu(text_area, options_);
}

// The work that waits for idle time, shared out by one scheduler: the
// colours and the results of pasted lines and of the sheet after an option
// change; the totals bar joins it with its controller.
void CalculatorApp::_create_idle_work()
{
    scheduler_ = new IdleScheduler(this);
    coloring_ = new ColoringJob(*color_tagger_, *scheduler_, this);
    scheduler_->add(coloring_);

    // The visible range and the pass options are read through lambdas each time they are needed,
    // so an option changed later is seen without rebuilding the calculation.
    calculation_ = new SheetCalculation(
        sheet_area_.get(), *writer_, [this] { return text_area->visible_range(); },
        [this] { return LinePassOptions{result_format_of(options_), false}; }, this);
    // Every write the calculation makes goes into the history, tagged with the step that owns it,
    // if any.
    calculation_->set_write_listener([this](const std::vector<LinesChange>& changes, std::optional<StepId> owner) {
        history_->record_work(changes, owner);
    });
    // When new work is queued, the scheduler wakes so the idle work resumes.
    connect(calculation_, &SheetCalculation::work_waiting, scheduler_, &IdleScheduler::wake);
    // Keeps options_.recalculate_results equal to whether the results run is going.
    connect(calculation_, &SheetCalculation::results_run_changed, this,
            [this](bool running) { options_.recalculate_results = running; });
    // The inserted lines first..last are queued with the current action's step, so the results
    // written later join that step in the history.
    connect(text_area, &TextArea::text_inserted, this,
            [this](int first, int last) { calculation_->add_paste(first, last, history_->step_of_the_action()); });
    scheduler_->add(calculation_);
}

void CalculatorApp::_create_controllers()
{
    // Built first because the OptionsController and LivePass take it or its upkeep.
    totals_controller_ = new TotalsController(
        TotalsController::Parts{text_area, totals_, calculation_, mirror_, color_tagger_, totals_bar_, scheduler_},
        options_, services_, root, this);
    // These lambdas dereference options_controller_ and live_pass_ only when they are called, so
    // the history can be built before either exists.
    history_ = std::make_unique<HistoryController>(
        *sheet_area_, *mirror_, *calculation_, *writer_,
        HistoryController::Steps{[this] { session_->restore_pending_text(); },
                                 [this](const ResultOptions& options) {
                                     options_controller_->apply_result_options(options);
                                 },
                                 [this](PassClipboard clipboard) { live_pass_->run(clipboard); },
                                 [this] { save_settings(); }, [this] { apply_color_tags(); },
                                 [this] {
                                     if (services_.beep)
                                         services_.beep();
                                 }});
    // Receives the history and the totals controller, both already built above.
    options_controller_ = new OptionsController(
        options_, services_,
        OptionsController::Parts{root, text_frame, text_area, color_tagger_, context_menu, calculation_,
                                 totals_controller_, history_.get()},
        OptionsController::Steps{[this] { save_settings(); }, [this] { process_current_line(); }}, this);
    // Applies the tag colours once, now that the controller exists.
    options_controller_->apply_tag_colors();
    // Attached only now because the Session needs the history and the calculation, which exist
    // from here on.
    session_->attach(Session::Sheet{text_area, mirror_, writer_.get(), history_.get(), calculation_, notice_bar_});
    sheet_export_ = new SheetExport(
        root, services_, [this](const QString& title) { return totals_controller_->paper_sheet(title); }, this);

    // Totals follow a change before the history records it; both see every change the mirror
    // reports.
    mirror_->set_change_listener([this](const LinesChange& change) {
        totals_->follow(change);
        history_->record(change);
    });
    // The removed count is not used: mirror_->follow takes only the position and the number of
    // characters added.
    connect(text_area->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // Colours are no change of the text: colouring a large paste goes on
        // in idle time for seconds, and must neither keep putting off the
        // write of the text nor become steps of the history.
        if (color_tagger_->is_formatting())
            return;
        // Through the listener above, this updates the totals and the history before the Session
        // hears of the change.
        mirror_->follow(position, added);
        session_->text_changed();
    });
}

void CalculatorApp::_connect_input()
{
    // The capacity is read from options_ on each check, so a changed option takes effect at once.
    incoming_limit_ = std::make_unique<IncomingTextLimit>(
        *mirror_, [this] { return stored_text_capacity(options_); },
        [this](const QString& title, const QString& text) {
            session_->show_message(MessageBoxRequest::Kind::Warning, title, text);
        });
    text_area->set_incoming_text_check(
        [this](const QString& text, const QString& replaced) { return incoming_limit_->allows(text, replaced); });
    drops_ = std::make_unique<DropLanding>(
        *text_area, *writer_,
        DropLanding::Steps{[this] { return LinePassOptions{result_format_of(options_), false}; },
                           [this] { live_pass_->run(PassClipboard::CopyResult); },
                           [this](int first, int last) {
                               calculation_->add_paste(first, last, history_->step_of_the_action());
                           }});
    // Dropped text lands through the PassWriter with the same pass options and paste queue as a
    // paste.
    text_area->set_drop_handler([this](const TextDrop& drop) { return drops_->land(drop); });
    text_area->set_selected_text_source([this](const TextArea::SelectedSpan& span) -> std::function<QString()> {
        // The snapshot is taken when the source is asked, so the function returns the span's text
        // as it was then, even after later edits.
        return [text = mirror_->snapshot(), span] {
            return text.part(span.first_line, span.first_column, span.last_line, span.last_column);
        };
    });

    InputController::Actions actions;
    // Read on each call, so the input rules follow the current options.
    actions.options = [this] { return InputOptions{options_.restrict_input, options_.use_thousands_separator}; };
    actions.run_pass = [this](PassClipboard clipboard) {
        // Skips the live pass while is_updating is set.
        if (!is_updating)
            live_pass_->run(clipboard);
    };
    actions.begin_step = [this] { history_->begin_step(); };
    actions.undo = [this] { return history_->undo(); };
    actions.redo = [this] { return history_->redo(); };
    actions.clear = [this] { history_->clear_text(); };
    actions.show_menu = [this](const QPoint& screen_position) { show_context_menu(screen_position); };
    actions.recolor = [this] { apply_color_tags(); };
    input_ = new InputController(text_area, *writer_, std::move(actions), this);
    // Built last among the parts because it takes the input controller and the totals upkeep.
    live_pass_ = std::make_unique<LivePass>(
        LivePass::Parts{text_area, writer_.get(), calculation_, input_, color_tagger_,
                        &totals_controller_->upkeep()},
        options_, is_updating);
    text_area->setFocus();
}

// The check items go to the options controller, which the menu's table
// tells what each one switches; every other command has its handler here.
void CalculatorApp::_connect_menu()
{
    // Cut and Paste open a history step first, so the whole edit undoes as one step.
    menu_commands_ = {
        {MenuCommand::Clear, [this] { clear_all(); }},
        // Text the menu takes out or brings in is coloured at once, though
        // not calculated.
        {MenuCommand::Cut,
         [this] {
             history_->begin_step();
             writer_->cut();
         }},
        {MenuCommand::Copy, [this] { text_area->copy(); }},
        {MenuCommand::Paste,
         [this] {
             history_->begin_step();
             writer_->paste();
         }},
        {MenuCommand::CopyCapitalAmount, [this] { copy_capital_amount(); }},
        {MenuCommand::CopyTotal, [this] { copy_total(); }},
        {MenuCommand::CopyTable, [this] { totals_controller_->copy_table(); }},
        {MenuCommand::Print, [this] { print_sheet(); }},
        {MenuCommand::ExportPdf, [this] { export_pdf(); }},
        {MenuCommand::ChangeFont, [this] { change_font(); }},
        {MenuCommand::ChangeDigitColor, [this] { change_digit_color(); }},
        {MenuCommand::ChangeOperatorColor, [this] { change_operator_color(); }},
        {MenuCommand::ChangeResultColor, [this] { change_result_color(); }},
        {MenuCommand::SetDecimalPlaces, [this] { set_decimal_places(); }},
        {MenuCommand::ShowAbout, [this] { show_about(); }},
    };
    connect(context_menu, &ContextMenu::triggered, this, &CalculatorApp::_on_menu_command);
    // Once the window has come up, while nobody waits for anything yet.
    QTimer::singleShot(0, context_menu, &ContextMenu::prepare);
}

void CalculatorApp::_on_menu_command(MenuCommand command)
{
    // Commands that switch an option go to the options controller; every other command must be in
    // menu_commands_, as at() throws std::out_of_range for one missing from the table.
    if (switched_option(command))
        options_controller_->switch_option(command);
    else
        menu_commands_.at(command)();
}

// The menu opens at once: lines still waiting are not judged to decide
// whether a total can be copied.
void CalculatorApp::show_context_menu(const QPoint& screen_position)
{
    const bool has_total = totals_controller_->may_have_total();
    // With a selection, a capital amount can be copied exactly when a total can; without one, only
    // when the cursor's line has a capital amount.
    const bool has_capital_amount = totals_controller_->scope().selected > 0
                                        ? has_total
                                        : totals_controller_->capital_amount_at_cursor().has_value();
    // The predicate enables or disables each item; every command other than the two copies is
    // always enabled.
    context_menu->popup(screen_position, options_, [has_capital_amount, has_total](MenuCommand command) {
        if (command == MenuCommand::CopyCapitalAmount)
            return has_capital_amount;
        if (command == MenuCommand::CopyTotal)
            return has_total;
        return true;
    });
}

void CalculatorApp::load_settings()
{
    session_->load_settings();
}

void CalculatorApp::save_settings()
{
    session_->save_settings();
}

void CalculatorApp::end_without_asking()
{
    session_->end_without_asking();
}

void CalculatorApp::clear_all()
{
    history_->clear_all();
}

void CalculatorApp::toggle_thousands_separator()
{
    options_controller_->switch_option(MenuCommand::ToggleThousandsSeparator);
}

void CalculatorApp::toggle_restrict_input()
{
    options_controller_->switch_option(MenuCommand::ToggleRestrictInput);
}

void CalculatorApp::toggle_topmost()
{
    options_controller_->switch_option(MenuCommand::ToggleTopmost);
}

void CalculatorApp::toggle_auto_copy()
{
    options_controller_->switch_option(MenuCommand::ToggleAutoCopy);
}

void CalculatorApp::change_font()
{
    options_controller_->change_font();
}

void CalculatorApp::set_decimal_places()
{
    options_controller_->set_decimal_places();
}

void CalculatorApp::show_about()
{
    // Parented to root, so Qt deletes the dialog with the window if nothing deletes it sooner.
    auto* dialog = new AboutDialog(root);
    dialog->show();
}

void CalculatorApp::change_digit_color()
{
    // The member pointer picks which colour field of AppOptions the controller changes; the string
    // is the dialog's title.
    options_controller_->change_color(&AppOptions::digit_color, QStringLiteral("数字颜色"));
}

void CalculatorApp::change_operator_color()
{
    options_controller_->change_color(&AppOptions::operator_color, QStringLiteral("符号颜色"));
}

void CalculatorApp::change_result_color()
{
    options_controller_->change_color(&AppOptions::result_color, QStringLiteral("结果颜色"));
}

// A close the guard does not let through is ignored: the window stays, with
// its text.
bool CalculatorApp::eventFilter(QObject* watched, QEvent* event)
{
    // Ignoring the event and returning true stops root from handling the close, so the window and
    // its text stay.
    if (watched == root && event->type() == QEvent::Close && !on_closing()) {
        event->ignore();
        return true;
    }
    // Every other event and every other object pass through unchanged.
    return false;
}

void CalculatorApp::process_current_line()
{
    // Runs a live pass on the current line with PassClipboard::CopyResult.
    live_pass_->run(PassClipboard::CopyResult);
}

void CalculatorApp::apply_color_tags()
{
    color_tagger_->apply_color_tags();
}

bool CalculatorApp::has_pending_colours() const
{
    return color_tagger_->has_pending_lines();
}

bool CalculatorApp::has_pending_recalculation() const
{
    // Pending while the calculation reports it is not done.
    return !calculation_->is_done();
}

bool CalculatorApp::has_pending_totals() const
{
    return totals_controller_->has_pending();
}

void CalculatorApp::copy_capital_amount()
{
    totals_controller_->copy_capital_amount();
}

void CalculatorApp::copy_total()
{
    totals_controller_->copy_total();
}

void CalculatorApp::print_sheet()
{
    sheet_export_->print();
}

void CalculatorApp::export_pdf()
{
    sheet_export_->export_pdf();
}

bool CalculatorApp::on_closing()
{
    // True lets the close go on; false keeps the window, through eventFilter.
    return session_->close_requested();
}

}  // namespace quillix
