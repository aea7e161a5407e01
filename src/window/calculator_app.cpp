#include "window/calculator_app.h"

#include "window/close_guard.h"
#include "window/coloring_job.h"
#include "window/context_menu.h"
#include "window/drop_landing.h"
#include "sheet/idle_scheduler.h"
#include "window/incoming_text_limit.h"
#include "sheet/pass_writer.h"
#include "store/recovery_file.h"
#include "store/settings_file.h"
#include "store/settings_writer.h"
#include "window/sheet_export.h"
#include "window/text_area_sheet.h"
#include "sheet/sheet_calculation.h"
#include "sheet/sheet_totals.h"
#include "store/stored_file.h"
#include "store/stored_text_capacity.h"
#include "sheet/text_mirror.h"
#include "window/totals_upkeep.h"
#include "sheet/undo_redo.h"
#include "window/work_finisher.h"

#include "arith/capital_amount.h"
#include "live/line_figure.h"
#include "live/line_pass.h"
#include "ui/about_dialog.h"
#include "ui/color_tags.h"
#include "ui/decimal_places_dialog.h"
#include "ui/font_dialog.h"
#include "ui/notice_bar.h"
#include "ui/screen_fit.h"
#include "ui/text_area.h"
#include "ui/totals_bar.h"
#include "ui/window_icon.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFrame>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace quillix {

namespace {

const QString WINDOW_TITLE = QStringLiteral("Quillix（一款专为财务牛马打造的快捷计算工具）");
constexpr int WINDOW_WIDTH = 600;
constexpr int WINDOW_HEIGHT = 400;
constexpr int FRAME_MARGIN = 5;
// Beside the settings file, named after it.
const QString RECOVERY_SUFFIX = QStringLiteral(".recovery");
// The restored text waits for the event loop, as the text area is built
// only after the settings are read; whatever changes the text before then
// puts it back first (see _begin_step).
constexpr int RESTORE_DELAY_MS = 100;

// A colour text the toolkit rejects (only a hand-edited file can hold one)
// must not stop start-up: the tag falls back to its colour of a fresh
// install, which stays visible. An empty text means no colour of the tag's
// own, so its characters show in the ordinary text colour.
QColor tag_color(const QString& text, const QString& fallback, const QColor& ordinary)
{
    if (text.isEmpty())
        return ordinary;
    const QColor color = QColor::fromString(text);
    return color.isValid() ? color : QColor::fromString(fallback);
}

}  // namespace

CalculatorApp::CalculatorApp(QWidget* root, AppServices services, QObject* parent)
    : QObject(parent), CONFIG_FILE(settings_file_path()), services_(std::move(services)), root(root)
{
    root->setWindowTitle(WINDOW_TITLE);
    fit_to_screen(*root, QSize(WINDOW_WIDTH, WINDOW_HEIGHT));
    set_window_icon_from_file(root);
    recovery_ = new RecoveryKeeper(
        CONFIG_FILE + RECOVERY_SUFFIX, [this] { return mirror_ ? mirror_->snapshot() : TextSnapshot(); }, this);
    settings_writer_ = new SettingsWriter(CONFIG_FILE, this);
    connect(settings_writer_, &SettingsWriter::write_failed, this, [this](const QString& reason) {
        _show_message(MessageBoxRequest::Kind::Error, save_error_title(), save_error_text(reason));
    });
    load_settings();
    _apply_topmost();
    _create_widgets();
    sheet_export_ = new SheetExport(root, services_, [this](const QString& title) { return _paper_sheet(title); }, this);
    close_guard_ = std::make_unique<CloseGuard>(
        root, *recovery_, services_,
        CloseGuard::Steps{[this] { _restore_pending_text(); }, [this] { return _write_settings(); },
                          [this] { return _document_text(); }});
    // The close hook: the window's close request saves first.
    root->installEventFilter(this);
    is_updating = false;
}

// The text area may outlive the window's parts (its owner goes last).
CalculatorApp::~CalculatorApp()
{
    if (text_area) {
        text_area->set_incoming_text_check({});
        text_area->set_drop_handler({});
        text_area->set_selected_text_source({});
    }
}

void CalculatorApp::_create_widgets()
{
    text_frame = new QFrame(root);
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    // The text's protection failing is told once, in the window, and the
    // notice goes when the recovery file can be written again.
    notice_bar_ = new NoticeBar(root);
    root_layout->addWidget(notice_bar_);
    connect(recovery_, &RecoveryKeeper::write_failure_changed, this, [this] {
        const std::optional<QString>& failure = recovery_->write_failure();
        notice_bar_->set_notice(failure ? unprotected_notice(*failure) : QString());
    });
    root_layout->addWidget(text_frame);
    auto* frame_layout = new QVBoxLayout(text_frame);
    frame_layout->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);

    // The font goes on the frame before the text area exists, so the text
    // area and its viewport inherit it instead of being re-polished for it.
    text_frame->setFont(_text_font());
    text_area = new TextArea(text_frame);
    frame_layout->addWidget(text_area);
    totals_bar_ = new TotalsBar(root);
    totals_bar_->set_text_font(_text_font());
    totals_bar_->setVisible(options_.show_totals);
    root_layout->addWidget(totals_bar_);

    color_tagger_ = new ColorTagger(text_area->document(), this);
    color_tagger_->set_visible_range_provider([this] { return text_area->visible_range(); });
    color_tagger_->set_result_format(_result_format());
    _apply_tag_colors();
    sheet_area_ = std::make_unique<TextAreaSheet>(*text_area, *color_tagger_);
    writer_ = std::make_unique<PassWriter>(*sheet_area_, *sheet_area_);
    mirror_ = new TextMirror(text_area->document(), this);
    totals_ = new SheetTotals(this);
    totals_->set_format(_result_format());
    totals_->follow(LinesChange{0, {}, mirror_->all_lines()});
    _create_idle_work();
    incoming_limit_ = std::make_unique<IncomingTextLimit>(
        *mirror_, [this] { return stored_text_capacity(options_); },
        [this](const QString& title, const QString& text) {
            _show_message(MessageBoxRequest::Kind::Warning, title, text);
        });
    text_area->set_incoming_text_check(
        [this](const QString& text, const QString& replaced) { return incoming_limit_->allows(text, replaced); });
    drops_ = std::make_unique<DropLanding>(
        *text_area, *writer_,
        DropLanding::Steps{[this] { return LinePassOptions{_result_format(), false}; },
                           [this] { _process_line(PassClipboard::CopyResult); },
                           [this](int first, int last) {
                               calculation_->add_paste(first, last, _step_of_the_action());
                           }});
    text_area->set_drop_handler([this](const TextDrop& drop) { return drops_->land(drop); });
    text_area->set_selected_text_source([this](const TextArea::SelectedSpan& span) -> std::function<QString()> {
        return [text = mirror_->snapshot(), span] {
            return text.part(span.first_line, span.first_column, span.last_line, span.last_column);
        };
    });

    context_menu = new ContextMenu(text_area, options_);
    connect(context_menu, &ContextMenu::triggered, this, &CalculatorApp::_on_menu_command);

    InputController::Actions actions;
    actions.options = [this] { return InputOptions{options_.restrict_input, options_.use_thousands_separator}; };
    actions.run_pass = [this](PassClipboard clipboard) {
        if (!is_updating)
            _process_line(clipboard);
    };
    actions.begin_step = [this] { _begin_step(); };
    actions.undo = [this] { return undo_redo_->undo(); };
    actions.redo = [this] { return undo_redo_->redo(); };
    actions.clear = [this] { _clear_text(); };
    actions.show_menu = [this](const QPoint& screen_position) { show_context_menu(screen_position); };
    actions.recolor = [this] { apply_color_tags(); };
    input_ = new InputController(text_area, std::move(actions), this);
    text_area->setFocus();

    mirror_->set_change_listener([this](const LinesChange& change) {
        totals_->follow(change);
        // The work of idle time records its own lines, each for the step
        // that started it; an undo or a redo is no new step.
        if (pass_owner_) {
            history_.record(change, *pass_owner_);
            return;
        }
        if (history_paused_ || undo_redo_->is_replaying() || calculation_->is_writing())
            return;
        history_.record(change);
        calculation_->mark_handled(change.first, static_cast<int>(change.new_lines.size()));
    });
    connect(text_area->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // Colours are no change of the text: colouring a large paste goes on
        // in idle time for seconds, and must neither keep putting off the
        // write of the text nor become steps of the history.
        if (color_tagger_->is_formatting())
            return;
        mirror_->follow(position, added);
        recovery_->text_changed();
    });
    // The end of a desktop session saves as a close does, but asks nothing:
    // a box would hold up the session's end.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { close_guard_->save_without_asking(); });
}

// The work that waits for idle time, shared out by one scheduler: the
// colours, the results of pasted lines and of the sheet after an option
// change, the totals bar; and undo and redo, which stop the work of the
// step they take back.
void CalculatorApp::_create_idle_work()
{
    scheduler_ = new IdleScheduler(this);
    coloring_ = new ColoringJob(*color_tagger_, *scheduler_, this);
    scheduler_->add(coloring_);

    calculation_ = new SheetCalculation(
        sheet_area_.get(), *writer_, [this] { return text_area->visible_range(); },
        [this] { return LinePassOptions{_result_format(), false}; }, this);
    calculation_->set_write_listener([this](const std::vector<LinesChange>& changes, std::optional<StepId> owner) {
        // Work that belongs to no step (a recalculation taken up at start)
        // is no step either.
        if (!owner)
            return;
        for (const LinesChange& change : changes)
            history_.record(change, *owner);
    });
    connect(calculation_, &SheetCalculation::work_waiting, scheduler_, &IdleScheduler::wake);
    connect(calculation_, &SheetCalculation::results_run_changed, this,
            [this](bool running) { options_.recalculate_results = running; });
    connect(text_area, &TextArea::text_inserted, this,
            [this](int first, int last) { calculation_->add_paste(first, last, _step_of_the_action()); });
    scheduler_->add(calculation_);

    totals_upkeep_ = new TotalsUpkeep(text_area, *totals_, *calculation_, totals_bar_,
                                      TotalsUpkeep::Steps{[this] { return _result_format(); },
                                                          [this] { return options_.show_totals; }},
                                      this);
    connect(totals_, &SheetTotals::changed, totals_upkeep_, &TotalsUpkeep::lines_changed);
    connect(text_area, &QPlainTextEdit::selectionChanged, totals_upkeep_, &TotalsUpkeep::lines_changed);
    connect(totals_upkeep_, &TotalsUpkeep::work_waiting, scheduler_, &IdleScheduler::wake);
    connect(scheduler_, &IdleScheduler::turn_done, totals_upkeep_, &TotalsUpkeep::show_progress);
    scheduler_->add(totals_upkeep_);
    totals_upkeep_->lines_changed();

    undo_redo_ = std::make_unique<UndoRedo>(
        history_, *mirror_, *sheet_area_, *calculation_,
        UndoRedo::Steps{[this] { return _cursor_place(); },
                        [this](const ResultOptions& options) { _apply_result_options(options); },
                        [this](StepId step) {
                            const QScopedValueRollback owner(pass_owner_, std::optional(step));
                            _process_line(PassClipboard::Leave);
                        },
                        [this] { save_settings(); }, [this] { apply_color_tags(); },
                        [this] {
                            if (services_.beep)
                                services_.beep();
                        }});
    finisher_ = std::make_unique<WorkFinisher>(*calculation_, *totals_, services_, root);
}

void CalculatorApp::_apply_tag_colors()
{
    const QColor ordinary = text_area->palette().color(QPalette::Text);
    color_tagger_->set_colors(TagColors{tag_color(options_.digit_color, QStringLiteral("blue"), ordinary),
                                        tag_color(options_.operator_color, QStringLiteral("red"), ordinary),
                                        tag_color(options_.result_color, QStringLiteral("green"), ordinary)});
}

void CalculatorApp::_on_menu_command(MenuCommand command)
{
    switch (command) {
    case MenuCommand::Clear:
        clear_all();
        break;
    case MenuCommand::Cut:
        // Text the menu takes out or brings in is coloured at once, though
        // not calculated.
        _begin_step();
        text_area->cut();
        apply_color_tags();
        break;
    case MenuCommand::Copy:
        text_area->copy();
        break;
    case MenuCommand::Paste:
        _begin_step();
        writer_->paste();
        break;
    case MenuCommand::CopyCapitalAmount:
        copy_capital_amount();
        break;
    case MenuCommand::CopyTotal:
        copy_total();
        break;
    case MenuCommand::Print:
        print_sheet();
        break;
    case MenuCommand::ExportPdf:
        export_pdf();
        break;
    case MenuCommand::ChangeFont:
        change_font();
        break;
    case MenuCommand::ChangeDigitColor:
        change_digit_color();
        break;
    case MenuCommand::ChangeOperatorColor:
        change_operator_color();
        break;
    case MenuCommand::ChangeResultColor:
        change_result_color();
        break;
    case MenuCommand::SetDecimalPlaces:
        set_decimal_places();
        break;
    case MenuCommand::ToggleThousandsSeparator:
        toggle_thousands_separator();
        break;
    case MenuCommand::ToggleRestrictInput:
        toggle_restrict_input();
        break;
    case MenuCommand::ToggleTopmost:
        toggle_topmost();
        break;
    case MenuCommand::ToggleAutoCopy:
        toggle_auto_copy();
        break;
    case MenuCommand::ToggleShowTotals:
        toggle_show_totals();
        break;
    case MenuCommand::ToggleCopyWithoutSeparators:
        toggle_copy_without_separators();
        break;
    case MenuCommand::ShowAbout:
        show_about();
        break;
    }
}

// The menu opens at once: lines still waiting are not judged to decide
// whether a total can be copied.
void CalculatorApp::show_context_menu(const QPoint& screen_position)
{
    const bool has_total = _may_have_total();
    const bool has_capital_amount =
        totals_upkeep_->scope().selected > 0 ? has_total : _capital_amount_at_cursor().has_value();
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
    const LoadOutcome outcome = read_settings_file(CONFIG_FILE, options_);
    if (const std::optional<QString> warning = load_warning(CONFIG_FILE, outcome))
        _show_message(MessageBoxRequest::Kind::Warning, load_warning_title(), *warning);
    if (const std::optional<QString>& notice = recovery_->notice())
        _show_message(MessageBoxRequest::Kind::Warning, recovery_notice_title(), *notice);

    // A recovery file still there means a run did not end cleanly: its text
    // is newer than the settings file's, unless the settings file says it
    // was saved later (another window closed cleanly after the crash).
    QString text = outcome.last_content;
    if (const std::optional<RecoveredText>& left_over = recovery_->left_over()) {
        const bool saved_later =
            outcome.text_saved_at && left_over->written && *outcome.text_saved_at > *left_over->written;
        if (!saved_later)
            text = left_over->text;
    }
    if (text.isEmpty()) {
        options_.recalculate_results = false;
        return;
    }
    pending_text_ = text;
    QTimer::singleShot(RESTORE_DELAY_MS, this, [this] { _restore_pending_text(); });
}

// The last text goes in at the start, coloured but neither processed nor
// saved; the cursor ends behind it. A close, or anything that changes the
// text, before the timer does it first, so the text read at start is saved
// again, not lost. A text saved while its results still followed an option
// change follows it now; that work is no step the user could undo.
void CalculatorApp::_restore_pending_text()
{
    if (!pending_text_ || !text_area)
        return;
    const QString text = *std::exchange(pending_text_, std::nullopt);
    // The history starts with the text as it came back.
    const QScopedValueRollback paused(history_paused_, true);
    QTextCursor cursor(text_area->document());
    cursor.setPosition(0);
    cursor.insertText(text);
    text_area->setTextCursor(cursor);
    apply_color_tags();
    if (options_.recalculate_results)
        calculation_->start_results(std::nullopt);
}

// The text exactly as the document holds it, lines joined by "\n", from the
// copy kept beside it. The editor's toPlainText() would turn no-break
// spaces, common in figures pasted from spreadsheets, into plain ones.
QString CalculatorApp::_document_text() const
{
    return mirror_ ? mirror_->text() : QString();
}

void CalculatorApp::save_settings()
{
    settings_writer_->write_later(options_, mirror_ ? mirror_->snapshot() : TextSnapshot(),
                                  QDateTime::currentDateTimeUtc());
}

std::optional<QString> CalculatorApp::_write_settings()
{
    return settings_writer_->write_now(options_, _document_text(), QDateTime::currentDateTimeUtc());
}

void CalculatorApp::_show_message(MessageBoxRequest::Kind kind, const QString& title, const QString& text)
{
    if (services_.show_message)
        services_.show_message(root, MessageBoxRequest{kind, title, text});
}

void CalculatorApp::end_without_asking()
{
    close_guard_->end_without_asking();
}

void CalculatorApp::clear_all()
{
    _begin_step();
    _clear_text();
}

// Deletes the whole text, as one step of the history: a stray triple click
// must not cost a day's figures.
void CalculatorApp::_clear_text()
{
    QTextCursor cursor(text_area->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

CursorPlace CalculatorApp::_cursor_place() const
{
    const QTextCursor cursor = text_area->textCursor();
    return CursorPlace{cursor.anchor(), cursor.position()};
}

// Every change of the text begins a step, so the text read at start goes
// back in here if the timer has not put it back yet: keys typed in the first
// moments then go behind it, as if typed after it, rather than in front of
// the place it comes back to. Holding the keys back would do the same; this
// needs no queue of events, and the history and the recovery file can only
// ever start from the text that came back, never replace it unseen.
StepId CalculatorApp::_begin_step()
{
    _restore_pending_text();
    return history_.begin_step(_cursor_place());
}

StepId CalculatorApp::_step_of_the_action()
{
    const std::optional<StepId> open = history_.open_step();
    return open ? *open : _begin_step();
}

// The sheet starts following the option before the save, so that the file
// says so: a run that ends before the sheet is done finishes it at the
// next start.
void CalculatorApp::toggle_thousands_separator()
{
    const ResultOptions before = ResultOptions::of(options_);
    options_.use_thousands_separator = context_menu->action(MenuCommand::ToggleThousandsSeparator)->isChecked();
    _apply_options_to_sheet(before);
    save_settings();
    process_current_line();
}

ResultFormat CalculatorApp::_result_format() const
{
    return ResultFormat{options_.decimal_places, round_mode_from_text(options_.round_mode),
                        options_.use_thousands_separator};
}

// Every result of the text follows a new format, not just the cursor's:
// a sheet mixing two formats reads as two different sets of figures. The
// change is one step of the history with the options it set, however long
// the sheet takes to follow in idle time.
void CalculatorApp::_apply_options_to_sheet(const ResultOptions& before)
{
    const StepId step = _begin_step();
    const ResultOptions after = ResultOptions::of(options_);
    if (after != before)
        history_.set_payload(step, StepPayload{before, after, _cursor_place(), {}});
    color_tagger_->set_result_format(_result_format());
    totals_->set_format(_result_format());
    calculation_->start_results(step);
}

// The options an undo or a redo takes back or sets again; the check marks,
// the colours and the totals follow.
void CalculatorApp::_apply_result_options(const ResultOptions& options)
{
    options.apply_to(options_);
    context_menu->show_options(options_);
    color_tagger_->set_result_format(_result_format());
    totals_->set_format(_result_format());
    totals_upkeep_->lines_changed();
}

void CalculatorApp::toggle_restrict_input()
{
    options_.restrict_input = context_menu->action(MenuCommand::ToggleRestrictInput)->isChecked();
    save_settings();
}

void CalculatorApp::toggle_topmost()
{
    options_.topmost = context_menu->action(MenuCommand::ToggleTopmost)->isChecked();
    const bool visible = root->isVisible();
    _apply_topmost();
    if (visible)
        root->show();  // changing the window's flags hides it
    for (FontDialog* dialog : root->findChildren<FontDialog*>(Qt::FindDirectChildrenOnly))
        _keep_above_main_window(dialog);
    save_settings();
}

void CalculatorApp::toggle_auto_copy()
{
    options_.auto_copy_result = context_menu->action(MenuCommand::ToggleAutoCopy)->isChecked();
    save_settings();
}

// Hidden, the bar costs nothing: lines are counted again once it shows.
void CalculatorApp::toggle_show_totals()
{
    options_.show_totals = context_menu->action(MenuCommand::ToggleShowTotals)->isChecked();
    totals_bar_->setVisible(options_.show_totals);
    totals_upkeep_->lines_changed();
    save_settings();
}

void CalculatorApp::toggle_copy_without_separators()
{
    options_.copy_without_separators = context_menu->action(MenuCommand::ToggleCopyWithoutSeparators)->isChecked();
    save_settings();
}

QFont CalculatorApp::_text_font() const
{
    QFont font(options_.current_font_family);
    if (options_.current_font_size > 0)  // the size is stored as read; the font takes only a usable one
        font.setPointSize(options_.current_font_size);
    return font;
}

void CalculatorApp::change_font()
{
    auto* dialog = new FontDialog(
        options_.current_font_family, options_.current_font_size,
        [this](std::optional<QString> family, std::optional<int> size) {
            if (family)
                options_.current_font_family = *family;
            if (size)
                options_.current_font_size = *size;
            text_frame->setFont(_text_font());
            totals_bar_->set_text_font(_text_font());
            save_settings();
        },
        root);
    _keep_above_main_window(dialog);
    dialog->show();
}

// The font dialog is neither transient nor modal, so the window system
// would keep an always-on-top main window over it, leaving only its title
// bar in view; it stays on top as long as the main window does.
void CalculatorApp::_keep_above_main_window(QWidget* dialog) const
{
    const bool visible = dialog->isVisible();
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, options_.topmost);
    if (visible)
        dialog->show();  // changing the window's flags hides it
}

void CalculatorApp::set_decimal_places()
{
    auto* dialog = new DecimalPlacesDialog(
        options_.decimal_places, options_.round_mode,
        [this](int places, const QString& mode) {
            const ResultOptions before = ResultOptions::of(options_);
            options_.decimal_places = places;
            options_.round_mode = mode;
            _apply_options_to_sheet(before);
            save_settings();
            process_current_line();
        },
        root);
    dialog->show();
}

void CalculatorApp::show_about()
{
    auto* dialog = new AboutDialog(root);
    dialog->show();
}

void CalculatorApp::change_digit_color()
{
    _change_color(QStringLiteral("数字颜色"), options_.digit_color);
}

void CalculatorApp::change_operator_color()
{
    _change_color(QStringLiteral("符号颜色"), options_.operator_color);
}

void CalculatorApp::change_result_color()
{
    _change_color(QStringLiteral("结果颜色"), options_.result_color);
}

// A confirmed colour is taken even when it equals the old one: the file is
// written and the whole text recoloured all the same.
void CalculatorApp::_change_color(const QString& title, QString& option)
{
    if (!services_.choose_color)
        return;
    const auto chosen = services_.choose_color(root, title, QColor::fromString(option));
    if (!chosen)
        return;
    option = chosen->name();
    _apply_tag_colors();
    save_settings();
    color_tagger_->recolor_all();
}

void CalculatorApp::_apply_topmost()
{
    root->setWindowFlag(Qt::WindowStaysOnTopHint, options_.topmost);
}

// A close the guard does not let through is ignored: the window stays, with
// its text.
bool CalculatorApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root && event->type() == QEvent::Close && !on_closing()) {
        event->ignore();
        return true;
    }
    return false;
}

void CalculatorApp::process_current_line()
{
    _process_line(PassClipboard::CopyResult);
}

void CalculatorApp::_process_line(PassClipboard clipboard)
{
    is_updating = true;
    input_->pass_ran();
    // However the pass ends, the text is recoloured and the guard cleared.
    const auto final_steps = qScopeGuard([this] {
        apply_color_tags();
        is_updating = false;
        totals_upkeep_->refresh_with_the_pass();
    });

    const QTextCursor cursor = text_area->textCursor();
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    if (line.isEmpty())
        return;
    calculation_->mark_handled(block);
    const LinePassResult pass = run_line_pass(line, cursor.position() - block.position(),
                                              LinePassOptions{_result_format(), options_.auto_copy_result});
    writer_->write_pass(block, line, pass);
    // Written straight away, without handling pending events: a key release
    // handled in the middle of a pass would otherwise be lost.
    if (pass.clipboard && clipboard == PassClipboard::CopyResult) {
        QString copied = *pass.clipboard;
        if (options_.copy_without_separators)
            copied.remove(u',');
        QGuiApplication::clipboard()->setText(copied);
    }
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
    return !calculation_->is_done();
}

bool CalculatorApp::has_pending_totals() const
{
    return options_.show_totals && totals_->has_pending();
}

// The result a pass would copy at the cursor, worked out without touching
// the text, in the capital form cheques and vouchers need.
std::optional<QString> CalculatorApp::_capital_amount_at_cursor() const
{
    const QTextCursor cursor = text_area->textCursor();
    const QTextBlock block = cursor.block();
    const LinePassResult pass =
        run_line_pass(block.text(), cursor.position() - block.position(), LinePassOptions{_result_format(), true});
    if (!pass.clipboard)
        return std::nullopt;
    return capital_amount(*pass.clipboard);
}

bool CalculatorApp::_may_have_total() const
{
    const TotalsScope scope = totals_upkeep_->scope();
    if (totals_upkeep_->is_waiting(scope.first, scope.last))
        return true;
    const std::optional<FigureTotals> totals = totals_->totals(scope.first, scope.last);
    return totals && totals->count > 0;
}

// For a selection of lines the amount is their total, once every line of
// them is up to date.
void CalculatorApp::copy_capital_amount()
{
    const TotalsScope scope = totals_upkeep_->scope();
    if (scope.selected == 0) {
        if (const auto capital = _capital_amount_at_cursor())
            QGuiApplication::clipboard()->setText(*capital);
        return;
    }
    if (!finisher_->finish(scope.first, scope.last, QStringLiteral("复制大写金额")))
        return;
    const std::optional<FigureTotals> totals = totals_->totals(scope.first, scope.last);
    if (!totals || totals->count == 0)
        return;
    if (const auto capital = capital_amount(totals->sum.format(_result_format())))
        QGuiApplication::clipboard()->setText(*capital);
}

void CalculatorApp::copy_total()
{
    const TotalsScope scope = totals_upkeep_->scope();
    if (!finisher_->finish(scope.first, scope.last, QStringLiteral("复制合计")))
        return;
    const std::optional<FigureTotals> totals = totals_->totals(scope.first, scope.last);
    if (!totals || totals->count == 0)
        return;
    ResultFormat format = _result_format();
    if (options_.copy_without_separators)
        format.use_thousands_separator = false;
    QGuiApplication::clipboard()->setText(totals->sum.format(format));
}

// A copy of the lines as the text holds them (the mirror's, cheap to
// take), with what the window colours them by and the texts around them.
// The lines go on paper up to date: results and totals that still wait are
// finished first; nullopt when the user cancelled that.
std::optional<PaperSheet> CalculatorApp::_paper_sheet(const QString& title)
{
    const TotalsScope scope = totals_upkeep_->scope();
    if (!finisher_->finish(scope.first, scope.last, title))
        return std::nullopt;
    const std::optional<FigureTotals> totals = totals_->totals(scope.first, scope.last);
    PaperSheet sheet;
    sheet.lines = mirror_->all_lines().mid(scope.first, scope.last - scope.first + 1);
    sheet.colors = color_tagger_->colors();
    sheet.result_format = _result_format();
    sheet.font = _text_font().toString();
    sheet.texts.header = QStringLiteral("打印时间 ")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    if (totals)
        sheet.texts.totals = totals_text(*totals, _result_format(), scope.selected);
    return sheet;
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
    return close_guard_->close_requested();
}

}  // namespace quillix
