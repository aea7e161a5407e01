#pragma once

// The input policy of the text area: what a key press, an input method's
// commit, a key release, a click and a triple click do before the text
// area's own handling of them.

#include "live/input_rules.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPoint>

#include <functional>

class QInputMethodEvent;
class QKeyEvent;
class QMouseEvent;

namespace quillix {

class PassWriter;
class TextArea;

// Whether a pass puts its result on the clipboard: not after a key pressed
// with Control, whose own copy, cut or selection must stay there.
enum class PassClipboard { CopyResult, Leave };

class InputController : public QObject {
    Q_OBJECT

public:
    // What the controller asks of the window.
    struct Actions {
        std::function<InputOptions()> options;
        // A pass of the line processor over the cursor's line; the window's
        // update guard decides whether it runs.
        std::function<void(PassClipboard clipboard)> run_pass;
        // An action that may change the text begins: it and everything it
        // causes (the pass its release runs) are one step of the history.
        std::function<void()> begin_step;
        // Ctrl+Z, and Ctrl+Y or Ctrl+Shift+Z; true when something was undone
        // or redone.
        std::function<bool()> undo;
        std::function<bool()> redo;
        // The third press of a triple click.
        std::function<void()> clear;
        // A right press, at its place on the screen.
        std::function<void(const QPoint& screen_position)> show_menu;
        // Text the controller put in without a pass (a new line at the end).
        std::function<void()> recolor;
    };

    // Filters the events of `area` and its viewport from now on; the edits
    // it makes itself go through `writer`.
    InputController(TextArea* area, PassWriter& writer, Actions actions, QObject* parent = nullptr);

    // The handlers; the press handlers return true to stop the text area's
    // own handling of the event.
    bool on_key_press(QKeyEvent* event);
    void on_key_release(QKeyEvent* event);
    bool on_input_method(QInputMethodEvent* event);
    bool on_mouse_click(QMouseEvent* event);
    void clear_text_area();

    // A pass has run: every change a key press made so far is handled.
    void pass_ran();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool filter_viewport_event(QEvent* event);
    bool on_history_key(QKeyEvent* event);
    bool delete_result(DeleteDirection direction);
    void show_menu_at_cursor();
    bool is_third_click(const QMouseEvent* event);
    void note_press_changed_text();
    void on_return();
    void move_to_line_edge(bool to_end, bool extend_selection);
    bool type_equals_sign_at_result(const QString& typed);
    void type_text(const QString& text);
    void insert_glyph(const QString& glyph);

    TextArea* area_;
    PassWriter& writer_;
    Actions actions_;
    // Keys whose press the text area received, until their release.
    struct PressedKey {
        bool with_control = false;
        // The press changed the text and no pass has run since.
        bool awaits_pass = false;
    };
    QHash<int, PressedKey> keys_pressed_;
    int last_pressed_key_ = 0;
    // The second press of a double click, to recognise the third press of
    // a triple click by time and place.
    QElapsedTimer last_double_click_;
    QPoint last_double_click_position_;
};

}  // namespace quillix
