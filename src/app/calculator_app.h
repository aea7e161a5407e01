#pragma once

// The calculator's application object: it owns the text area inside the main
// window, the options, and every handler the window's events are bound to.

#include <QElapsedTimer>
#include <QObject>
#include <QPoint>
#include <QString>

class QFrame;
class QKeyEvent;
class QInputMethodEvent;
class QMenu;
class QMouseEvent;
class QWidget;

namespace quillix {

class ColorTagger;
class TextArea;

class CalculatorApp : public QObject {
    Q_OBJECT

public:
    static constexpr const char* DIGIT_TAG = "digit";
    static constexpr const char* OPERATOR_TAG = "operator";
    static constexpr const char* RESULT_TAG = "result";

    // Builds the whole window inside `root` (title, size, icon, text area,
    // colours, bindings, close hook); `root` is shown by the caller.
    explicit CalculatorApp(QWidget* root, QObject* parent = nullptr);
    ~CalculatorApp() override;

    // Full path of the settings file, worked out once at start-up.
    const QString CONFIG_FILE;

    // The options, with their constructor defaults.
    QString current_font_family = QStringLiteral("Arial");
    int current_font_size = 20;
    bool use_thousands_separator = true;
    bool restrict_input = true;
    bool topmost = true;
    int decimal_places = -1;
    QString round_mode = QStringLiteral("round");
    bool auto_copy_result = true;
    QString digit_color = QStringLiteral("blue");
    QString operator_color = QStringLiteral("red");
    QString result_color = QStringLiteral("green");

    QWidget* root;
    QFrame* text_frame = nullptr;
    TextArea* text_area = nullptr;
    QMenu* context_menu = nullptr;
    // Set for the whole of a pass; key releases that arrive meanwhile run none.
    bool is_updating = false;

    // Handlers bound to the text area's events. The press handlers return
    // true to stop the text area's own handling of the event.
    void on_key_release(QKeyEvent* event);
    bool on_key_press(QKeyEvent* event);
    bool on_input_method(QInputMethodEvent* event);
    bool on_mouse_click(QMouseEvent* event);
    void clear_text_area();
    void show_context_menu(const QPoint& screen_position);
    void on_closing();

    // One pass of the line processor over the cursor's line.
    void process_current_line();
    // Recolours what changed since the last recolouring; the result equals
    // recolouring the whole text.
    void apply_color_tags();
    // True while lines of a large paste are still being coloured in idle time.
    [[nodiscard]] bool has_pending_colours() const;

    void load_settings();
    void save_settings();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _create_widgets();
    void _create_context_menu();
    void _bind_events();
    void _apply_topmost();
    bool _is_third_click(const QMouseEvent* event);

    ColorTagger* color_tagger_ = nullptr;
    // The second press of a double click, to recognise the third press of
    // a triple click by time and place.
    QElapsedTimer last_double_click_;
    QPoint last_double_click_position_;
};

}  // namespace quillix
