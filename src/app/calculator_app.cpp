#include "app/calculator_app.h"

#include "app/line_writer.h"
#include "app/recovery_file.h"
#include "app/settings_file.h"
#include "app/stored_file.h"
#include "app/sheet_recalculation.h"
#include "app/text_mirror.h"

#include "arith/capital_amount.h"
#include "live/input_rules.h"
#include "live/key_rules.h"
#include "live/line_pass.h"
#include "ui/about_dialog.h"
#include "ui/color_tags.h"
#include "ui/decimal_places_dialog.h"
#include "ui/font_dialog.h"
#include "ui/text_area.h"
#include "ui/window_icon.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QColorDialog>
#include <QFrame>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>

namespace quillix {

namespace {

const QString WINDOW_TITLE = QStringLiteral("Quillix（一款专为财务牛马打造的快捷计算工具）");
constexpr int WINDOW_WIDTH = 600;
constexpr int WINDOW_HEIGHT = 400;
constexpr int FRAME_MARGIN = 5;
// Beside the settings file, named after it.
const QString RECOVERY_SUFFIX = QStringLiteral(".recovery");
// The restored text waits for the event loop, as the text area is built
// only after the settings are read.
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

AppServices AppServices::platform()
{
    AppServices services;
    services.show_message = [](QWidget* parent, const MessageBoxRequest& request) {
        if (request.kind == MessageBoxRequest::Kind::Warning)
            QMessageBox::warning(parent, request.title, request.text);
        else
            QMessageBox::critical(parent, request.title, request.text);
    };
    services.choose_color = [](QWidget* parent, const QString& title, const QColor& initial) -> std::optional<QColor> {
        const QColor chosen = QColorDialog::getColor(initial, parent, title);
        if (!chosen.isValid())
            return std::nullopt;
        return chosen;
    };
    return services;
}

CalculatorApp::CalculatorApp(QWidget* root, AppServices services, QObject* parent)
    : QObject(parent), CONFIG_FILE(settings_file_path()), root(root), services_(std::move(services))
{
    root->setWindowTitle(WINDOW_TITLE);
    root->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    set_window_icon_from_file(root);
    recovery_ = new RecoveryKeeper(
        CONFIG_FILE + RECOVERY_SUFFIX, [this] { return mirror_ ? mirror_->snapshot() : TextSnapshot(); }, this);
    load_settings();
    _apply_topmost();
    _create_widgets();
    _bind_events();
    is_updating = false;
}

CalculatorApp::~CalculatorApp() = default;

void CalculatorApp::_create_widgets()
{
    text_frame = new QFrame(root);
    auto* root_layout = new QVBoxLayout(root);
    root_layout->setContentsMargins(0, 0, 0, 0);
    root_layout->addWidget(text_frame);
    auto* frame_layout = new QVBoxLayout(text_frame);
    frame_layout->setContentsMargins(FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN, FRAME_MARGIN);

    // The font goes on the frame before the text area exists, so the text
    // area and its viewport inherit it instead of being re-polished for it.
    text_frame->setFont(_text_font());
    text_area = new TextArea(text_frame);
    frame_layout->addWidget(text_area);

    color_tagger_ = new ColorTagger(text_area->document(), this);
    auto visible_range = [this] { return text_area->visible_range(); };
    color_tagger_->set_visible_range_provider(visible_range);
    color_tagger_->set_result_format(_result_format());
    sheet_ = new SheetRecalculation(
        text_area, visible_range, [this] { apply_color_tags(); }, this);
    _apply_tag_colors();
    _create_context_menu();
    text_area->setFocus();

    mirror_ = new TextMirror(text_area->document(), this);
    connect(text_area->document(), &QTextDocument::contentsChange, this, [this](int position, int, int added) {
        // Colours are no change of the text: colouring a large paste goes on
        // in idle time for seconds, and must neither keep putting off the
        // write of the text nor forget the text of the last clear.
        if (color_tagger_->is_formatting())
            return;
        mirror_->follow(position, added);
        recovery_->text_changed();
        // Any other change of the text forgets the text of the last clear.
        if (!changing_text_for_undo_)
            cleared_text_.reset();
    });
    // The end of a desktop session saves as a close does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] { _save_for_the_end(); });
}

void CalculatorApp::_apply_tag_colors()
{
    const QColor ordinary = text_area->palette().color(QPalette::Text);
    color_tagger_->set_colors(TagColors{tag_color(options_.digit_color, QStringLiteral("blue"), ordinary),
                                        tag_color(options_.operator_color, QStringLiteral("red"), ordinary),
                                        tag_color(options_.result_color, QStringLiteral("green"), ordinary)});
}

void CalculatorApp::_create_context_menu()
{
    context_menu = new QMenu(text_area);
    context_menu->setTearOffEnabled(false);

    auto add_check = [this](const QString& label, bool value, void (CalculatorApp::*handler)()) {
        QAction* action = context_menu->addAction(label);
        action->setCheckable(true);
        action->setChecked(value);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };

    context_menu->addAction(QStringLiteral("清空"), this, &CalculatorApp::clear_all);
    context_menu->addSeparator();
    // Text the menu brings in is coloured at once, though not calculated.
    context_menu->addAction(QStringLiteral("剪切"), this, [this] {
        text_area->cut();
        apply_color_tags();
    });
    context_menu->addAction(QStringLiteral("复制"), text_area, &TextArea::copy);
    context_menu->addAction(QStringLiteral("粘贴"), this, [this] {
        text_area->paste();
        apply_color_tags();
    });
    capital_amount_action =
        context_menu->addAction(QStringLiteral("复制大写金额"), this, &CalculatorApp::copy_capital_amount);
    context_menu->addSeparator();

    font_menu = new QMenu(QStringLiteral("外观设置"), context_menu);
    font_menu->setTearOffEnabled(false);
    font_menu->addAction(QStringLiteral("字体字号..."), this, &CalculatorApp::change_font);
    font_menu->addAction(QStringLiteral("数字颜色..."), this, &CalculatorApp::change_digit_color);
    font_menu->addAction(QStringLiteral("符号颜色..."), this, &CalculatorApp::change_operator_color);
    font_menu->addAction(QStringLiteral("结果颜色..."), this, &CalculatorApp::change_result_color);
    context_menu->addMenu(font_menu);
    context_menu->addAction(QStringLiteral("小数位数设置..."), this, &CalculatorApp::set_decimal_places);
    context_menu->addSeparator();

    thousands_separator_var = add_check(QStringLiteral("千分位分节显示"), options_.use_thousands_separator,
                                        &CalculatorApp::toggle_thousands_separator);
    restrict_input_var =
        add_check(QStringLiteral("仅允许输入数字"), options_.restrict_input, &CalculatorApp::toggle_restrict_input);
    topmost_var = add_check(QStringLiteral("窗口总在最前端"), options_.topmost, &CalculatorApp::toggle_topmost);
    auto_copy_var =
        add_check(QStringLiteral("自动复制计算结果"), options_.auto_copy_result, &CalculatorApp::toggle_auto_copy);
    context_menu->addSeparator();
    context_menu->addAction(QStringLiteral("关于\u2026\u2026"), this, &CalculatorApp::show_about);
}

void CalculatorApp::load_settings()
{
    const LoadOutcome outcome = read_settings_file(CONFIG_FILE, options_);
    // A text that cannot be read back lives only in this file, which the
    // next save replaces: a copy goes aside first.
    QString warning = load_warning_text(outcome.error);
    if (outcome.text_unreadable) {
        const std::optional<QString> copy = set_aside(CONFIG_FILE, SetAside::Copy);
        warning += u'\n' + (copy ? text_set_aside_text(*copy) : text_not_set_aside_text());
    }
    if (outcome.status == LoadStatus::Flawed)
        _show_message(MessageBoxRequest::Kind::Warning, load_warning_title(), warning);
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
    if (text.isEmpty())
        return;
    pending_text_ = text;
    QTimer::singleShot(RESTORE_DELAY_MS, this, [this] { _restore_pending_text(); });
}

// Called for the press the text area has just handled, or for one whose
// text the key filter typed itself.
void CalculatorApp::_note_press_changed_text()
{
    const auto pressed = keys_pressed_.find(last_pressed_key_);
    if (pressed != keys_pressed_.end())
        pressed->awaits_pass = true;
}

// The last text goes in at the start, coloured but neither processed nor
// saved; the cursor ends behind it. A close before the timer does it first,
// so the text read at start is saved again, not lost.
void CalculatorApp::_restore_pending_text()
{
    if (!pending_text_ || !text_area)
        return;
    const QString text = *std::exchange(pending_text_, std::nullopt);
    QTextCursor cursor(text_area->document());
    cursor.setPosition(0);
    cursor.insertText(text);
    text_area->setTextCursor(cursor);
    apply_color_tags();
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
    _write_settings();
}

bool CalculatorApp::_write_settings()
{
    const QString text = text_area ? _document_text() : QString();
    if (const auto error = write_settings_file(CONFIG_FILE, options_, text, QDateTime::currentDateTimeUtc())) {
        _show_message(MessageBoxRequest::Kind::Error, save_error_title(), save_error_text(*error));
        return false;
    }
    return true;
}

// The recovery file holds the text before anything can fail: a failed save
// shows a box, and a crash or a signal meanwhile must lose nothing. Once the
// settings file holds the text, the recovery file may go.
void CalculatorApp::_save_for_the_end()
{
    _restore_pending_text();
    recovery_->flush();
    if (_write_settings())
        recovery_->discard();
}

void CalculatorApp::_show_message(MessageBoxRequest::Kind kind, const QString& title, const QString& text)
{
    if (services_.show_message)
        services_.show_message(root, MessageBoxRequest{kind, title, text});
}

// The recovery file then holds the text, written now if a change still
// waits for it.
void CalculatorApp::keep_text_for_next_start()
{
    _restore_pending_text();
    recovery_->flush();
}

void CalculatorApp::clear_all()
{
    _clear_text();
}

// Deletes the whole text, keeping it for one Ctrl+Z: a stray triple click
// must not cost a day's figures.
void CalculatorApp::_clear_text()
{
    QString text = _document_text();
    {
        const QScopedValueRollback guard(changing_text_for_undo_, true);
        QTextCursor cursor(text_area->document());
        cursor.select(QTextCursor::Document);
        cursor.removeSelectedText();
    }
    if (!text.isEmpty())
        cleared_text_ = std::move(text);
}

// Brings back the text of the last clear, coloured, with the cursor at its end.
bool CalculatorApp::_undo_clear()
{
    if (!cleared_text_)
        return false;
    const QString text = *std::exchange(cleared_text_, std::nullopt);
    {
        const QScopedValueRollback guard(changing_text_for_undo_, true);
        QTextCursor cursor(text_area->document());
        cursor.select(QTextCursor::Document);
        cursor.insertText(text);
        text_area->setTextCursor(cursor);
    }
    apply_color_tags();
    text_area->ensureCursorVisible();
    return true;
}

void CalculatorApp::toggle_thousands_separator()
{
    options_.use_thousands_separator = thousands_separator_var->isChecked();
    save_settings();
    _apply_options_to_sheet();
    process_current_line();
}

ResultFormat CalculatorApp::_result_format() const
{
    return ResultFormat{options_.decimal_places, round_mode_from_text(options_.round_mode),
                        options_.use_thousands_separator};
}

// Every result of the text follows a new format, not just the cursor's:
// a sheet mixing two formats reads as two different sets of figures.
void CalculatorApp::_apply_options_to_sheet()
{
    color_tagger_->set_result_format(_result_format());
    sheet_->start(LinePassOptions{_result_format(), false});
}

void CalculatorApp::toggle_restrict_input()
{
    options_.restrict_input = restrict_input_var->isChecked();
    save_settings();
}

void CalculatorApp::toggle_topmost()
{
    options_.topmost = topmost_var->isChecked();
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
    options_.auto_copy_result = auto_copy_var->isChecked();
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
            options_.decimal_places = places;
            options_.round_mode = mode;
            save_settings();
            _apply_options_to_sheet();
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

void CalculatorApp::_bind_events()
{
    // Key events reach the text area itself, mouse events its viewport; the
    // filter runs before the widget's own handling and may stop it.
    text_area->installEventFilter(this);
    text_area->viewport()->installEventFilter(this);
    connect(text_area, &TextArea::key_press_changed_text, this, &CalculatorApp::_note_press_changed_text);
    root->installEventFilter(this);
}

bool CalculatorApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root)
        return _filter_window_event(event);
    if (watched == text_area)
        return _filter_text_area_event(event);
    if (watched == text_area->viewport())
        return _filter_viewport_event(event);
    return false;
}

bool CalculatorApp::_filter_window_event(QEvent* event)
{
    if (event->type() == QEvent::Close)
        on_closing();
    return false;
}

bool CalculatorApp::_filter_text_area_event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return on_key_press(static_cast<QKeyEvent*>(event));
    case QEvent::KeyRelease:
        on_key_release(static_cast<QKeyEvent*>(event));
        return false;
    case QEvent::InputMethod:
        return on_input_method(static_cast<QInputMethodEvent*>(event));
    default:
        return false;
    }
}

bool CalculatorApp::_filter_viewport_event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton) {
            show_context_menu(mouse->globalPosition().toPoint());
            return true;  // the right click moves neither the cursor nor the selection
        }
        if (mouse->button() != Qt::LeftButton)
            return false;
        if (_is_third_click(mouse)) {
            clear_text_area();
            return false;
        }
        return on_mouse_click(mouse);
    }
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        last_double_click_.start();
        last_double_click_position_ = mouse->position().toPoint();
        return on_mouse_click(mouse);
    }
    case QEvent::ContextMenu:
        return true;  // the menu opens on the right press itself
    default:
        return false;
    }
}

bool CalculatorApp::_is_third_click(const QMouseEvent* event)
{
    if (!last_double_click_.isValid())
        return false;
    const bool in_time = last_double_click_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const bool in_place = (event->position().toPoint() - last_double_click_position_).manhattanLength() <=
        QGuiApplication::styleHints()->startDragDistance();
    last_double_click_.invalidate();
    return in_time && in_place;
}

bool CalculatorApp::on_key_press(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    keys_pressed_.insert(event->key(), PressedKey{modifiers.testFlag(Qt::ControlModifier), false});
    last_pressed_key_ = event->key();

    switch (event->key()) {
    case Qt::Key_Z:
        // Undoes the last clear only; the text area keeps no other undo.
        if (modifiers.testFlag(Qt::ControlModifier) && _undo_clear()) {
            keys_pressed_.remove(event->key());  // its release must not change the text brought back
            return true;
        }
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        _on_return();
        _note_press_changed_text();
        return true;
    case Qt::Key_Home:
    case Qt::Key_End:
        if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))) {
            _move_to_line_edge(event->key() == Qt::Key_End, modifiers.testFlag(Qt::ShiftModifier));
            return true;
        }
        break;
    default:
        break;
    }

    const QString name = key_name(event->key(), event->nativeVirtualKey(), event->text());
    const InputOptions options{options_.restrict_input, options_.use_thousands_separator};
    const KeyPressDecision decision =
        decide_key_press(name, event->text(), modifiers.testFlag(Qt::ControlModifier), options);
    switch (decision.action) {
    case KeyPressAction::Default:
        return _type_equals_sign_at_result(event->text());
    case KeyPressAction::Block:
        return true;
    case KeyPressAction::InsertText:
        if (!_type_equals_sign_at_result(decision.text)) {
            _type_text(decision.text);
            _note_press_changed_text();
        }
        return true;
    case KeyPressAction::InsertGlyph:
        break;
    }
    // The glyph goes in at the insertion cursor; a selection is not replaced.
    // Where the selection lies behind the cursor it is kept on the same text.
    QTextCursor cursor = text_area->textCursor();
    const int anchor = cursor.anchor();
    const int position = cursor.position();
    QTextCursor insert(text_area->document());
    insert.setPosition(position);
    insert.insertText(decision.text);
    const int length = static_cast<int>(decision.text.size());
    if (anchor > position) {
        cursor.setPosition(anchor + length);
        cursor.setPosition(position + length, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(position + length);
    }
    text_area->setTextCursor(cursor);
    _note_press_changed_text();
    return true;
}

// Every Return and Enter, whatever the modifiers, makes an ordinary line
// break: the editor's own Shift+Return would insert a soft break, which
// shows a new line the calculator does not see. In front of the "=" of the
// line's last result the line stays whole and a new line opens below it,
// as a user who has just seen the result expects.
void CalculatorApp::_on_return()
{
    QTextCursor cursor = text_area->textCursor();
    if (!cursor.hasSelection()) {
        const int column = cursor.position() - cursor.block().position();
        if (is_before_last_result(cursor.block().text(), column))
            cursor.movePosition(QTextCursor::EndOfBlock);
    }
    cursor.insertText(QStringLiteral("\n"));
    text_area->setTextCursor(cursor);
    text_area->ensureCursorVisible();
}

// Home and End reach the ends of the whole line, not of the screen row: on a
// wrapped line the row's end lies inside a result, where typed text would
// corrupt it.
void CalculatorApp::_move_to_line_edge(bool to_end, bool extend_selection)
{
    QTextCursor cursor = text_area->textCursor();
    cursor.movePosition(to_end ? QTextCursor::EndOfBlock : QTextCursor::StartOfBlock,
                        extend_selection ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    text_area->setTextCursor(cursor);
    text_area->ensureCursorVisible();
}

// "=" typed out of habit in front of the result's own "=" would double it;
// the cursor moves behind the result instead, ready to carry it on.
bool CalculatorApp::_type_equals_sign_at_result(const QString& typed)
{
    if (typed != u"=")
        return false;
    QTextCursor cursor = text_area->textCursor();
    if (cursor.hasSelection())
        return false;
    const int column = cursor.position() - cursor.block().position();
    if (!is_before_last_result(cursor.block().text(), column))
        return false;
    cursor.movePosition(QTextCursor::EndOfBlock);
    text_area->setTextCursor(cursor);
    return true;
}

// Text typed in place of a key's own character replaces the selection, as
// the key's character would have.
void CalculatorApp::_type_text(const QString& text)
{
    QTextCursor cursor = text_area->textCursor();
    cursor.insertText(text);
    text_area->setTextCursor(cursor);
    text_area->ensureCursorVisible();
}

bool CalculatorApp::on_input_method(QInputMethodEvent* event)
{
    if (event->commitString().isEmpty())
        return false;
    const InputOptions options{options_.restrict_input, options_.use_thousands_separator};
    QString kept = filter_committed_text(event->commitString(), options);
    if (_type_equals_sign_at_result(kept))
        kept.clear();
    if (kept != event->commitString())
        event->setCommitString(kept, event->replacementStart(), event->replacementLength());
    // A commit arrives without a key release of its own, so the pass that a
    // typed key would get is run once the text area has inserted the text.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (!is_updating)
                process_current_line();
        },
        Qt::QueuedConnection);
    return false;
}

void CalculatorApp::on_key_release(QKeyEvent* event)
{
    // A key whose press went elsewhere (Return choosing a menu entry or
    // confirming a dialog) runs no pass here: its result would overwrite
    // what that entry put on the clipboard. A shortcut's own copy, cut or
    // selection must not be overwritten either: the pass after a key pressed
    // with Control leaves the clipboard.
    auto pressed = keys_pressed_.find(event->key());
    bool runs_pass = true;
    if (pressed != keys_pressed_.end()) {
        runs_pass = key_release_runs_pass(key_name(event->key(), event->nativeVirtualKey(), event->text()));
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
    if (is_updating || !runs_pass)
        return;
    _process_line(pressed_with_control ? ClipboardUse::Leave : ClipboardUse::CopyResult);
}

void CalculatorApp::process_current_line()
{
    _process_line(ClipboardUse::CopyResult);
}

void CalculatorApp::_process_line(ClipboardUse clipboard_use)
{
    is_updating = true;
    // This pass handles every change a key press made so far.
    for (PressedKey& key : keys_pressed_)
        key.awaits_pass = false;
    // However the pass ends, the text is recoloured and the guard cleared.
    const auto final_steps = qScopeGuard([this] {
        apply_color_tags();
        is_updating = false;
    });

    QTextCursor cursor = text_area->textCursor();
    const QTextBlock block = cursor.block();
    const QString line = block.text();
    if (line.isEmpty())
        return;
    const int column = cursor.position() - block.position();

    sheet_->mark_handled(block);
    const LinePassResult pass =
        run_line_pass(line, column, LinePassOptions{_result_format(), options_.auto_copy_result});

    const bool changed = pass.line != line;
    if (changed) {
        // One edit block for the write and the line's colours: the line is
        // laid out once, at its end. The document reports the change only
        // at the end, so the colouring is told of the line here.
        QTextCursor kept = cursor;
        QTextCursor batch(text_area->document());
        batch.beginEditBlock();
        if (cursor.hasSelection()) {
            write_block_text(block, line, pass.line, &kept);
        } else {
            write_block_text(block, line, pass.line);
            kept.setPosition(block.position() + pass.cursor);
        }
        const int line_start = block.position();
        const int line_end = line_start + static_cast<int>(pass.line.size());
        color_tagger_->mark_changed(line_start, line_end);
        apply_color_tags();
        batch.endEditBlock();
        color_tagger_->mark_colored(line_start, line_end);
        // Only now: setting the cursor scrolls it into view, which reads the
        // layouts of lines that are out of date until the edit block ends.
        // Writes behind a bare cursor leave it in place, the usual case, and
        // setting it again would only measure the line for nothing.
        const QTextCursor now = text_area->textCursor();
        if (kept.anchor() != now.anchor() || kept.position() != now.position())
            text_area->setTextCursor(kept);
    } else if (pass.cursor != column && !cursor.hasSelection()) {
        cursor.setPosition(block.position() + pass.cursor);
        text_area->setTextCursor(cursor);
    }
    // Written straight away, without handling pending events: a key release
    // handled in the middle of a pass would otherwise be lost.
    if (pass.clipboard && clipboard_use == ClipboardUse::CopyResult)
        QGuiApplication::clipboard()->setText(*pass.clipboard);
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
    return sheet_->is_running();
}

bool CalculatorApp::on_mouse_click(QMouseEvent* event)
{
    // A click below the text counts where it falls on the last line; only
    // past that line's end does it start a new one.
    const QPointF on_text = text_area->onto_text(event->position());
    const int position = text_area->position_under(on_text);
    const int end = text_area->document()->characterCount() - 1;
    if (position >= end) {
        QTextCursor cursor(text_area->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(QStringLiteral("\n"));
        text_area->setTextCursor(cursor);
        apply_color_tags();
    } else if (on_text != event->position()) {
        // The editor itself would put the cursor at the end of the text.
        text_area->setTextCursor(text_area->cursorForPosition(on_text.toPoint()));
    } else {
        return false;
    }
    text_area->setFocus(Qt::MouseFocusReason);
    return true;
}

void CalculatorApp::clear_text_area()
{
    _clear_text();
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

void CalculatorApp::copy_capital_amount()
{
    if (const auto capital = _capital_amount_at_cursor())
        QGuiApplication::clipboard()->setText(*capital);
}

void CalculatorApp::show_context_menu(const QPoint& screen_position)
{
    // The options are authoritative: the check marks show them as they stand.
    thousands_separator_var->setChecked(options_.use_thousands_separator);
    restrict_input_var->setChecked(options_.restrict_input);
    topmost_var->setChecked(options_.topmost);
    auto_copy_var->setChecked(options_.auto_copy_result);
    capital_amount_action->setEnabled(_capital_amount_at_cursor().has_value());
    context_menu->popup(screen_position);
}

void CalculatorApp::on_closing()
{
    _save_for_the_end();
}

}  // namespace quillix
