#include "window/input_controller.h"

#include "sheet/pass_writer.h"
#include "live/key_rules.h"
#include "live/line_figure.h"
#include "ui/text_area.h"

#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>

#include <algorithm>

namespace quillix {

InputController::InputController(TextArea* area, PassWriter& writer, Actions actions, QObject* parent)
    : QObject(parent), area_(area), writer_(writer), actions_(std::move(actions))
{
    // Key events reach the text area itself, mouse events its viewport; the
    // filter runs before the widget's own handling and may stop it.
    area_->installEventFilter(this);
    area_->viewport()->installEventFilter(this);
    connect(area_, &TextArea::key_press_changed_text, this, &InputController::note_press_changed_text);
}

bool InputController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == area_->viewport())
        return filter_viewport_event(event);
    if (watched != area_)
        return false;
    switch (event->type()) {
    case QEvent::KeyPress:
        return on_key_press(static_cast<QKeyEvent*>(event));
    case QEvent::ContextMenu:
        // The keyboard's way to the menu: the calculator's own, not the
        // editor's stock one.
        show_menu_at_cursor();
        return true;
    case QEvent::KeyRelease:
        on_key_release(static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::InputMethod:
        return on_input_method(static_cast<QInputMethodEvent*>(event));
    default:
        return false;
    }
}

bool InputController::filter_viewport_event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            actions_.show_menu(mouse->globalPosition().toPoint());
            return true;  // the right click moves neither the cursor nor the selection
        }
        if (mouse->button() == Qt::MiddleButton) {
            actions_.begin_step();  // it pastes the selection of the desktop
            return false;
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (is_third_click(mouse)) {
            clear_text_area();
            return false;
        }
        actions_.begin_step();
        return on_mouse_click(mouse);
    }
    case QEvent::Drop:
        actions_.begin_step();
        return false;
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        last_double_click_.start();
        last_double_click_position_ = mouse->position().toPoint();
        actions_.begin_step();
        return on_mouse_click(mouse);
    }
    case QEvent::ContextMenu:
        return true;  // the menu opens on the right press itself
    default:
        return false;
    }
}

bool InputController::is_third_click(const QMouseEvent* event)
{
    if (!last_double_click_.isValid())
        return false;
    const bool in_time = last_double_click_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const bool in_place = (event->position().toPoint() - last_double_click_position_).manhattanLength() <=
        QGuiApplication::styleHints()->startDragDistance();
    last_double_click_.invalidate();
    return in_time && in_place;
}

// Undo and redo by their usual keys, and by whatever the platform names the
// standard sequences (keypad layouts among them), under restricted input too.
bool InputController::on_history_key(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    const bool shift = modifiers.testFlag(Qt::ShiftModifier);
    const bool undo = event->matches(QKeySequence::Undo) || (control && !shift && event->key() == Qt::Key_Z);
    const bool redo = event->matches(QKeySequence::Redo) || (control && shift && event->key() == Qt::Key_Z) ||
        (control && !shift && event->key() == Qt::Key_Y);
    if (!undo && !redo)
        return false;
    if (undo)
        actions_.undo();
    else
        actions_.redo();
    // Its release must not run a pass over the text brought back.
    keys_pressed_.remove(event->key());
    return true;
}

void InputController::show_menu_at_cursor()
{
    actions_.show_menu(area_->viewport()->mapToGlobal(area_->cursorRect().bottomLeft()));
}

bool InputController::on_key_press(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    const bool control = modifiers.testFlag(Qt::ControlModifier);
    keys_pressed_.insert(event->key(), PressedKey{control, false});
    last_pressed_key_ = event->key();
    if (on_history_key(event))
        return true;
    if (event->key() == Qt::Key_Menu || (event->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier)) {
        keys_pressed_.remove(event->key());
        show_menu_at_cursor();
        return true;
    }
    actions_.begin_step();

    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) &&
            delete_result(event->key() == Qt::Key_Delete ? DeleteDirection::Forward : DeleteDirection::Backward)) {
            note_press_changed_text();
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        on_return();
        note_press_changed_text();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            move_to_line_edge(event->key() == Qt::Key_End, modifiers.testFlag(Qt::ShiftModifier));
            return true;
        }
        break;
    default:
        break;
    }

    const KeyPressDecision decision = decide_key_press(event->key(), event->text(), control, actions_.options());
    switch (decision.action) {
    case KeyPressAction::Default:
        return type_equals_sign_at_result(event->text());
    case KeyPressAction::Block:
        return true;
    case KeyPressAction::InsertText:
        if (!type_equals_sign_at_result(decision.text)) {
            type_text(decision.text);
            note_press_changed_text();
        }
        return true;
    case KeyPressAction::InsertGlyph:
        insert_glyph(decision.text);
        note_press_changed_text();
        return true;
    }
    return false;
}

// A result is one piece when deleted from its edge: Delete directly in front
// of its "=", or Backspace directly behind it, takes the "=" and the number
// together, where one character alone would leave the old figure joined to
// the expression.
bool InputController::delete_result(DeleteDirection direction)
{
    QTextCursor cursor = area_->textCursor();
    if (cursor.hasSelection())
        return false;
    const int column = cursor.position() - cursor.block().position();
    const auto piece = result_deletion(cursor.block().text(), column, direction);
    if (!piece)
        return false;
    cursor.setPosition(cursor.block().position() + static_cast<int>(piece->first));
    cursor.setPosition(cursor.position() + static_cast<int>(piece->second), QTextCursor::KeepAnchor);
    writer_.type(cursor, QString());
    area_->setTextCursor(cursor);
    return true;
}

// The glyph goes in at the insertion cursor; a selection is not replaced.
// Where the selection lies behind the cursor it is kept on the same text.
void InputController::insert_glyph(const QString& glyph)
{
    QTextCursor cursor = area_->textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    QTextCursor insert(area_->document());
    insert.setPosition(position);
    writer_.type(insert, glyph);
    const int length = static_cast<int>(glyph.size());
    if (anchor > position) {
        cursor.setPosition(anchor + length);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(position + length);
    }
    area_->setTextCursor(cursor);
}

// Every Return and Enter, whatever the modifiers, makes an ordinary line
// break: the editor's own Shift+Return would insert a soft break, which
// shows a new line the calculator does not see. In front of the "=" of the
// line's last result the line stays whole and a new line opens below it,
// as a user who has just seen the result expects.
void InputController::on_return()
{
    QTextCursor cursor = area_->textCursor();
    if (!cursor.hasSelection()) {
        const int column = cursor.position() - cursor.block().position();
        if (is_before_last_result(cursor.block().text(), column))
            cursor.movePosition(QTextCursor::EndOfBlock);
    }
    writer_.type(cursor, QStringLiteral("\n"));
    area_->setTextCursor(cursor);
    area_->ensureCursorVisible();
}

// Home and End reach the ends of the whole line, not of the screen row: on a
// wrapped line the row's end lies inside a result, where typed text would
// corrupt it.
void InputController::move_to_line_edge(bool to_end, bool extend_selection)
{
    QTextCursor cursor = area_->textCursor();
    cursor.movePosition(to_end ? QTextCursor::EndOfBlock : QTextCursor::StartOfBlock,
                        extend_selection ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    area_->setTextCursor(cursor);
    area_->ensureCursorVisible();
}

// "=" typed out of habit in front of the result's own "=" would double it;
// the cursor moves behind the result instead, ready to carry it on.
bool InputController::type_equals_sign_at_result(const QString& typed)
{
    if (typed != u"=")
        return false;
    QTextCursor cursor = area_->textCursor();
    if (cursor.hasSelection())
        return false;
    const int column = cursor.position() - cursor.block().position();
    if (!is_before_last_result(cursor.block().text(), column))
        return false;
    cursor.movePosition(QTextCursor::EndOfBlock);
    area_->setTextCursor(cursor);
    return true;
}

// Text typed in place of a key's own character replaces the selection, as
// the key's character would have.
void InputController::type_text(const QString& text)
{
    QTextCursor cursor = area_->textCursor();
    writer_.type(cursor, text);
    area_->setTextCursor(cursor);
    area_->ensureCursorVisible();
}

bool InputController::on_input_method(QInputMethodEvent* event)
{
    if (event->commitString().isEmpty())
        return false;
    actions_.begin_step();
    QString kept = filter_committed_text(event->commitString(), actions_.options());
    if (type_equals_sign_at_result(kept))
        kept.clear();
    if (kept != event->commitString())
        event->setCommitString(kept, event->replacementStart(), event->replacementLength());
    // A commit arrives without a key release of its own, so the pass that a
    // typed key would get is run once the text area has inserted the text.
    QMetaObject::invokeMethod(
        this, [this] { actions_.run_pass(PassClipboard::CopyResult); }, Qt::QueuedConnection);
    return false;
}

// Called for the press the text area has just handled, or for one whose
// text the key filter typed itself.
void InputController::note_press_changed_text()
{
    const auto pressed = keys_pressed_.find(last_pressed_key_);
    if (pressed != keys_pressed_.end())
        pressed->awaits_pass = true;
}

void InputController::pass_ran()
{
    for (PressedKey& key : keys_pressed_)
        key.awaits_pass = false;
}

void InputController::on_key_release(QKeyEvent* event)
{
    // A key whose press went elsewhere (Return choosing a menu entry or
    // confirming a dialog) runs no pass here: its result would overwrite
    // what that entry put on the clipboard. A shortcut's own copy, cut or
    // selection must not be overwritten either: the pass after a key pressed
    // with Control leaves the clipboard.
    auto pressed = keys_pressed_.find(event->key());
    bool runs_pass = true;
    if (pressed != keys_pressed_.end()) {
        runs_pass = key_release_runs_pass(event->key());
    } else {
        // Remote desktops, auto-typing and scripted typing bind a character
        // missing from the keyboard map to a spare key for its press only, so
        // the release reports another key. A press that changed the text
        // still gets its pass.
        pressed = std::find_if(keys_pressed_.begin(), keys_pressed_.end(),
                               [](const PressedKey& key) { return key.awaits_pass; });
        if (pressed == keys_pressed_.end())
            return;
    }
    const bool pressed_with_control = pressed->with_control;
    if (!event->isAutoRepeat() || pressed.key() != event->key())
        keys_pressed_.erase(pressed);
    // A pasted amount alone in a finance document's form is a figure, not a
    // calculation: the pass of the paste's own release would make a pasted
    // «(345.67)» the calculation 345.67, the opposite of the amount it
    // stands for. A plain number still gets its result, as it always has:
    // the two agree.
    if (runs_pass && pressed_with_control && event->key() == Qt::Key_V) {
        const QString line = area_->textCursor().block().text();
        if (!is_plain_figure(line) && !read_figure(line).isEmpty())
            runs_pass = false;
    }
    if (runs_pass)
        actions_.run_pass(pressed_with_control ? PassClipboard::Leave : PassClipboard::CopyResult);
}

bool InputController::on_mouse_click(QMouseEvent* event)
{
    // A click below the text counts where it falls on the last line; only
    // past that line's end does it start a new one.
    const QPointF on_text = area_->onto_text(event->position());
    const int position = area_->position_under(on_text);
    const int end = area_->document()->characterCount() - 1;
    if (position >= end) {
        QTextCursor cursor(area_->document());
        cursor.movePosition(QTextCursor::End);
        writer_.type(cursor, QStringLiteral("\n"));
        area_->setTextCursor(cursor);
        actions_.recolor();
    } else if (on_text != event->position()) {
        // The editor itself would put the cursor at the end of the text.
        area_->setTextCursor(area_->cursorForPosition(on_text.toPoint()));
    } else {
        return false;
    }
    area_->setFocus(Qt::MouseFocusReason);
    return true;
}

void InputController::clear_text_area()
{
    actions_.begin_step();
    actions_.clear();
}

}  // namespace quillix
