#pragma once

// The calculator's application object: it owns the text area inside the main
// window, the options, and every handler the window's events are bound to.

#include "app/app_options.h"
#include "arith/result_format.h"

#include <QColor>
#include <QElapsedTimer>
#include <QFont>
#include <QObject>
#include <QPoint>
#include <QHash>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QFrame;
class QKeyEvent;
class QInputMethodEvent;
class QMenu;
class QMouseEvent;
class QWidget;

namespace quillix {

class ColorTagger;
class RecoveryKeeper;
class SheetRecalculation;
class TextArea;
class TextMirror;

// A message box the application shows: the warning of a settings file that
// could not be read, the error of one that could not be written.
struct MessageBoxRequest {
    enum class Kind { Warning, Error };
    Kind kind;
    QString title;
    QString text;
};

// What the application asks of the user through modal boxes, replaceable so
// that tests observe the boxes instead of blocking on them.
struct AppServices {
    std::function<void(QWidget* parent, const MessageBoxRequest& request)> show_message;
    // The chosen colour, or nullopt when the user cancelled.
    std::function<std::optional<QColor>(QWidget* parent, const QString& title, const QColor& initial)> choose_color;

    // The platform's message boxes and colour chooser.
    static AppServices platform();
};

class CalculatorApp : public QObject {
    Q_OBJECT

public:
    // Builds the whole window inside `root` (title, size, icon, text area,
    // colours, bindings, close hook); `root` is shown by the caller.
    explicit CalculatorApp(QWidget* root, AppServices services = AppServices::platform(), QObject* parent = nullptr);
    ~CalculatorApp() override;

    // Full path of the settings file, worked out once at start-up.
    const QString CONFIG_FILE;

    QWidget* root;
    QFrame* text_frame = nullptr;
    TextArea* text_area = nullptr;
    QMenu* context_menu = nullptr;
    QMenu* font_menu = nullptr;
    // The check items of the menu; their check marks mirror the options.
    QAction* thousands_separator_var = nullptr;
    QAction* restrict_input_var = nullptr;
    QAction* topmost_var = nullptr;
    QAction* auto_copy_var = nullptr;
    // Enabled while the result at the cursor has a capital form.
    QAction* capital_amount_action = nullptr;
    // Set for the whole of a pass; key releases that arrive meanwhile run none.
    bool is_updating = false;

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
    // True while the lines of a long text still follow an option change in
    // idle time.
    [[nodiscard]] bool has_pending_recalculation() const;

    void load_settings();
    void save_settings();
    // For a run that must end before its settings are saved: the recovery
    // file then holds the text, and the next start brings it back.
    void keep_text_for_next_start();

    // Menu commands.
    void clear_all();
    // Puts the capital form (壹仟元整) of the result at the cursor on the
    // clipboard; nothing when there is none.
    void copy_capital_amount();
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
    // Tests set options directly, as a hand-edited settings file would.
    friend struct CalculatorAppTestAccess;

    enum class ClipboardUse { CopyResult, Leave };

    // Handlers bound to the text area's events. The press handlers return
    // true to stop the text area's own handling of the event.
    void on_key_release(QKeyEvent* event);
    bool on_key_press(QKeyEvent* event);
    bool on_input_method(QInputMethodEvent* event);
    bool on_mouse_click(QMouseEvent* event);
    void clear_text_area();
    void on_closing();

    bool _filter_window_event(QEvent* event);
    bool _filter_text_area_event(QEvent* event);
    bool _filter_viewport_event(QEvent* event);

    void _process_line(ClipboardUse clipboard_use);
    [[nodiscard]] ResultFormat _result_format() const;
    void _apply_options_to_sheet();
    [[nodiscard]] QString _document_text() const;
    bool _write_settings();
    void _save_for_the_end();
    void _clear_text();
    bool _undo_clear();
    [[nodiscard]] std::optional<QString> _capital_amount_at_cursor() const;
    void _on_return();
    void _move_to_line_edge(bool to_end, bool extend_selection);
    bool _type_equals_sign_at_result(const QString& typed);
    void _type_text(const QString& text);
    void _create_widgets();
    void _create_context_menu();
    void _bind_events();
    void _apply_topmost();
    void _keep_above_main_window(QWidget* dialog) const;
    void _apply_tag_colors();
    [[nodiscard]] QFont _text_font() const;
    void _change_color(const QString& title, QString& option);
    void _restore_pending_text();
    void _show_message(MessageBoxRequest::Kind kind, const QString& title, const QString& text);
    bool _is_third_click(const QMouseEvent* event);
    void _note_press_changed_text();

    AppOptions options_;
    AppServices services_;
    ColorTagger* color_tagger_ = nullptr;
    SheetRecalculation* sheet_ = nullptr;
    RecoveryKeeper* recovery_ = nullptr;
    TextMirror* mirror_ = nullptr;
    // The text read at start, until it is put into the text area.
    std::optional<QString> pending_text_;
    // The text the last clear deleted, until any other change of the text.
    std::optional<QString> cleared_text_;
    bool changing_text_for_undo_ = false;
    // The second press of a double click, to recognise the third press of
    // a triple click by time and place.
    QElapsedTimer last_double_click_;
    QPoint last_double_click_position_;
    // Keys whose press the text area received, until their release.
    struct PressedKey {
        bool with_control = false;
        // The press changed the text and no pass has run since.
        bool awaits_pass = false;
    };
    QHash<int, PressedKey> keys_pressed_;
    int last_pressed_key_ = 0;
};

}  // namespace quillix
