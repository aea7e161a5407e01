#include "window/options_controller.h"

#include "window/context_menu.h"
#include "window/history_controller.h"
#include "sheet/sheet_calculation.h"
#include "window/totals_controller.h"

#include "ui/color_tags.h"
#include "ui/decimal_places_dialog.h"
#include "ui/font_dialog.h"

#include <QAction>
#include <QColor>
#include <QFrame>
#include <QWidget>

namespace quillix {

namespace {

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

TagColors tag_colors_of(const AppOptions& options, const QColor& ordinary)
{
    const AppOptions defaults;
    return TagColors{tag_color(options.digit_color, defaults.digit_color, ordinary),
                     tag_color(options.operator_color, defaults.operator_color, ordinary),
                     tag_color(options.result_color, defaults.result_color, ordinary)};
}

ResultFormat result_format_of(const AppOptions& options)
{
    return ResultFormat{options.decimal_places, round_mode_from_text(options.round_mode),
                        options.use_thousands_separator};
}

ResultFormat copy_format_of(const AppOptions& options)
{
    ResultFormat format = result_format_of(options);
    if (options.copy_without_separators)
        format.use_thousands_separator = false;
    return format;
}

QFont text_font_of(const AppOptions& options)
{
    QFont font(options.current_font_family);
    if (options.current_font_size > 0)  // the size is stored as read; the font takes only a usable one
        font.setPointSize(options.current_font_size);
    return font;
}

void apply_topmost(QWidget& window, const AppOptions& options)
{
    window.setWindowFlag(Qt::WindowStaysOnTopHint, options.topmost);
}

OptionsController::OptionsController(AppOptions& options, const AppServices& services, const Parts& parts,
                                     Steps steps, QObject* parent)
    : QObject(parent), options_(options), services_(services), parts_(parts), steps_(std::move(steps))
{
}

// The sheet starts following a new result format before the save, so that
// the file says so: a run that ends before the sheet is done finishes it at
// the next start.
void OptionsController::switch_option(MenuCommand command)
{
    bool AppOptions::*option = switched_option(command);
    const ResultOptions before = ResultOptions::of(options_);
    options_.*option = parts_.menu->action(command)->isChecked();
    const bool renders_results = option == &AppOptions::use_thousands_separator;
    if (renders_results)
        _apply_options_to_sheet(before);
    else if (option == &AppOptions::topmost)
        _follow_topmost();
    else if (option == &AppOptions::show_totals)
        parts_.totals->follow_shown();
    steps_.save();
    if (renders_results)
        steps_.pass_current_line();
}

// Every result of the text follows a new format, not just the cursor's:
// a sheet mixing two formats reads as two different sets of figures. The
// change is one step of the history with the options it set, however long
// the sheet takes to follow in idle time.
void OptionsController::_apply_options_to_sheet(const ResultOptions& before)
{
    const StepId step = parts_.history->begin_step();
    parts_.history->record_option_change(step, before, ResultOptions::of(options_));
    parts_.colours->set_result_format(result_format_of(options_));
    parts_.totals->set_format(result_format_of(options_));
    parts_.calculation->start_results(step);
}

void OptionsController::apply_result_options(const ResultOptions& options)
{
    options.apply_to(options_);
    parts_.menu->show_options(options_);
    parts_.colours->set_result_format(result_format_of(options_));
    parts_.totals->set_format(result_format_of(options_));
    parts_.totals->upkeep().lines_changed();
}

void OptionsController::_follow_topmost()
{
    const bool visible = parts_.root->isVisible();
    apply_topmost(*parts_.root, options_);
    if (visible)
        parts_.root->show();  // changing the window's flags hides it
    for (FontDialog* dialog : parts_.root->findChildren<FontDialog*>(Qt::FindDirectChildrenOnly))
        _keep_above_main_window(dialog);
}

void OptionsController::change_font()
{
    auto* dialog = new FontDialog(
        options_.current_font_family, options_.current_font_size,
        [this](std::optional<QString> family, std::optional<int> size) {
            if (family)
                options_.current_font_family = *family;
            if (size)
                options_.current_font_size = *size;
            parts_.text_frame->setFont(text_font_of(options_));
            parts_.totals->set_text_font(text_font_of(options_));
            steps_.save();
        },
        parts_.root);
    _keep_above_main_window(dialog);
    dialog->show();
}

// The font dialog is neither transient nor modal, so the window system
// would keep an always-on-top main window over it, leaving only its title
// bar in view; it stays on top as long as the main window does.
void OptionsController::_keep_above_main_window(QWidget* dialog) const
{
    const bool visible = dialog->isVisible();
    dialog->setWindowFlag(Qt::WindowStaysOnTopHint, options_.topmost);
    if (visible)
        dialog->show();  // changing the window's flags hides it
}

void OptionsController::set_decimal_places()
{
    auto* dialog = new DecimalPlacesDialog(
        options_.decimal_places, options_.round_mode,
        [this](int places, const QString& mode) {
            const ResultOptions before = ResultOptions::of(options_);
            options_.decimal_places = places;
            options_.round_mode = mode;
            _apply_options_to_sheet(before);
            steps_.save();
            steps_.pass_current_line();
        },
        parts_.root);
    dialog->show();
}

// A confirmed colour is taken even when it equals the old one: the file is
// written and the whole text recoloured all the same.
void OptionsController::change_color(QString AppOptions::*option, const QString& title)
{
    if (!services_.choose_color)
        return;
    const auto chosen = services_.choose_color(parts_.root, title, QColor::fromString(options_.*option));
    if (!chosen)
        return;
    options_.*option = chosen->name();
    apply_tag_colors();
    steps_.save();
    parts_.colours->recolor_all();
}

void OptionsController::apply_tag_colors()
{
    parts_.colours->set_colors(tag_colors_of(options_, parts_.area->palette().color(QPalette::Text)));
}

}  // namespace quillix
