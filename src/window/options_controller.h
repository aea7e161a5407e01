#pragma once

// The options the user changes from the menu and its dialogs: the switches,
// the font, the colours, always-on-top and the decimal places. Each change
// reaches what shows it and goes to the settings file. The switches are
// driven by the menu's own table, which says which option each one mirrors.

#include "store/app_options.h"
#include "ui/color_tags.h"
#include "window/app_services.h"
#include "arith/result_format.h"

#include <QFont>
#include <QObject>
#include <QString>

#include <functional>

class QFrame;
class QWidget;

namespace quillix {

class ColorTagger;
class ContextMenu;
class HistoryController;
class SheetCalculation;
class TotalsController;
enum class MenuCommand;
struct ResultOptions;

// The format results and totals are rendered in.
[[nodiscard]] ResultFormat result_format_of(const AppOptions& options);
// The format a result or a total goes to the clipboard in: without
// separators when the user asked for copies without them.
[[nodiscard]] ResultFormat copy_format_of(const AppOptions& options);
[[nodiscard]] QFont text_font_of(const AppOptions& options);
// The tag colours the options ask for; `ordinary` is the text area's own text
// colour, which a tag whose colour text is empty shows in.
[[nodiscard]] TagColors tag_colors_of(const AppOptions& options, const QColor& ordinary);
// The window stays on top of others when the options say so.
void apply_topmost(QWidget& window, const AppOptions& options);

class OptionsController : public QObject {
    Q_OBJECT

public:
    struct Parts {
        QWidget* root = nullptr;
        // The frame whose font the text area inherits.
        QFrame* text_frame = nullptr;
        // The text area, whose ordinary text colour a tag without a colour
        // of its own shows in.
        QWidget* area = nullptr;
        ColorTagger* colours = nullptr;
        ContextMenu* menu = nullptr;
        SheetCalculation* calculation = nullptr;
        TotalsController* totals = nullptr;
        HistoryController* history = nullptr;
    };
    struct Steps {
        std::function<void()> save;
        // The pass of the cursor's line, which follows a new result format
        // at once.
        std::function<void()> pass_current_line;
    };

    // `options` and `services` must outlive the controller.
    OptionsController(AppOptions& options, const AppServices& services, const Parts& parts, Steps steps,
                      QObject* parent = nullptr);

    // The user switched the check item of `command`: its option takes the
    // item's new state.
    void switch_option(MenuCommand command);
    void change_font();
    // Asks for the colour of `option` under `title`.
    void change_color(QString AppOptions::*option, const QString& title);
    void set_decimal_places();
    // The options an undo or a redo takes back or sets again; the check
    // marks, the colours and the totals follow.
    void apply_result_options(const ResultOptions& options);
    // The colours of the tags as the options give them.
    void apply_tag_colors();

private:
    void _apply_options_to_sheet(const ResultOptions& before);
    void _follow_topmost();
    void _keep_above_main_window(QWidget* dialog) const;

    AppOptions& options_;
    const AppServices& services_;
    Parts parts_;
    Steps steps_;
};

}  // namespace quillix
