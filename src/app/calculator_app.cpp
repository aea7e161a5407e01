#include "app/calculator_app.h"

#include "live/input_rules.h"
#include "live/key_rules.h"
#include "live/line_pass.h"
#include "ui/color_tags.h"
#include "ui/text_area.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFrame>
#include <QIcon>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPixmap>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTextBlock>
#include <QTextCursor>
#include <QVBoxLayout>

namespace quillix {

namespace {

const QString WINDOW_TITLE = QStringLiteral("Quillix（一款专为财务牛马打造的快捷计算工具）");
constexpr int WINDOW_WIDTH = 600;
constexpr int WINDOW_HEIGHT = 400;
constexpr int FRAME_MARGIN = 5;
const QString ICON_FILE = QStringLiteral("Calc.dat");
const QString SETTINGS_FILE_NAME = QStringLiteral("calculator_settings.ini");

// The icon file holds whatever image format the platform's window icons
// use; a missing or unreadable file leaves the default icon, silently.
void load_window_icon(QWidget* window)
{
    QPixmap icon;
    if (icon.load(ICON_FILE))
        window->setWindowIcon(QIcon(icon));
}

// Replaces the text of `block` by `line`, writing only the part that
// differs, so that unchanged characters keep their colours and the
// document reports the smallest change.
void replace_block_text(const QTextBlock& block, const QString& old_line, const QString& line)
{
    qsizetype prefix = 0;
    const qsizetype shorter = std::min(old_line.size(), line.size());
    while (prefix < shorter && old_line.at(prefix) == line.at(prefix))
        ++prefix;
    qsizetype suffix = 0;
    while (suffix < shorter - prefix && old_line.at(old_line.size() - 1 - suffix) == line.at(line.size() - 1 - suffix))
        ++suffix;
    QTextCursor edit(block);
    edit.setPosition(block.position() + static_cast<int>(prefix));
    edit.setPosition(block.position() + static_cast<int>(old_line.size() - suffix), QTextCursor::KeepAnchor);
    edit.insertText(line.mid(prefix, line.size() - prefix - suffix));
}

}  // namespace

CalculatorApp::CalculatorApp(QWidget* root, QObject* parent)
    : QObject(parent), CONFIG_FILE(QDir(QDir::homePath()).filePath(SETTINGS_FILE_NAME)), root(root)
{
    root->setWindowTitle(WINDOW_TITLE);
    root->resize(WINDOW_WIDTH, WINDOW_HEIGHT);
    load_window_icon(root);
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
    QFont font(current_font_family);
    if (current_font_size > 0)
        font.setPointSize(current_font_size);
    text_frame->setFont(font);
    text_area = new TextArea(text_frame);
    frame_layout->addWidget(text_area);

    color_tagger_ = new ColorTagger(text_area->document(), this);
    color_tagger_->set_visible_range_provider([this] {
        const int first = text_area->cursorForPosition(QPoint(0, 0)).position();
        const QRect area = text_area->viewport()->rect();
        const int last = text_area->cursorForPosition(area.bottomRight()).position();
        return std::pair{first, last};
    });
    color_tagger_->set_colors(TagColors{QColor::fromString(digit_color), QColor::fromString(operator_color),
                                        QColor::fromString(result_color)});
    _create_context_menu();
    text_area->setFocus();
}

void CalculatorApp::_create_context_menu()
{
    // The menu and its option switches are built with the settings file.
}

void CalculatorApp::load_settings()
{
    // Options come from their constructor defaults until the settings file is read.
}

void CalculatorApp::save_settings()
{
    // Nothing is stored until the settings file is written.
}

void CalculatorApp::_apply_topmost()
{
    root->setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
}

void CalculatorApp::_bind_events()
{
    // Key events reach the text area itself, mouse events its viewport; the
    // filter runs before the widget's own handling and may stop it.
    text_area->installEventFilter(this);
    text_area->viewport()->installEventFilter(this);
    root->installEventFilter(this);
}

bool CalculatorApp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == root) {
        if (event->type() == QEvent::Close)
            on_closing();
        return false;
    }
    if (watched == text_area) {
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
    if (watched == text_area->viewport()) {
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
    return false;
}

bool CalculatorApp::_is_third_click(const QMouseEvent* event)
{
    if (!last_double_click_.isValid())
        return false;
    const bool in_time = last_double_click_.elapsed() < QGuiApplication::styleHints()->mouseDoubleClickInterval();
    const bool in_place = (event->position().toPoint() - last_double_click_position_).manhattanLength()
                          <= QGuiApplication::styleHints()->startDragDistance();
    last_double_click_.invalidate();
    return in_time && in_place;
}

bool CalculatorApp::on_key_press(QKeyEvent* event)
{
    const QString name = key_name(event->key(), event->nativeVirtualKey(), event->text());
    const InputOptions options{restrict_input, use_thousands_separator};
    const KeyPressDecision decision =
        decide_key_press(name, event->text(), event->modifiers().testFlag(Qt::ControlModifier), options);
    switch (decision.action) {
    case KeyPressAction::Default:
        return false;
    case KeyPressAction::Block:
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
    insert.insertText(QString(decision.glyph));
    if (anchor > position) {
        cursor.setPosition(anchor + 1);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
    } else {
        cursor.setPosition(position + 1);
    }
    text_area->setTextCursor(cursor);
    return true;
}

bool CalculatorApp::on_input_method(QInputMethodEvent* event)
{
    if (event->commitString().isEmpty())
        return false;
    const InputOptions options{restrict_input, use_thousands_separator};
    const QString kept = filter_committed_text(event->commitString(), options);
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
    if (is_updating)
        return;
    if (!key_release_runs_pass(key_name(event->key(), event->nativeVirtualKey(), event->text())))
        return;
    process_current_line();
}

void CalculatorApp::process_current_line()
{
    is_updating = true;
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

    const LinePassOptions options{
        ResultFormat{decimal_places, round_mode_from_text(round_mode), use_thousands_separator}, auto_copy_result};
    const LinePassResult pass = run_line_pass(line, column, options);

    const bool changed = pass.line != line;
    if (changed)
        replace_block_text(block, line, pass.line);
    if (changed || pass.cursor != column) {
        cursor.setPosition(block.position() + pass.cursor);
        text_area->setTextCursor(cursor);
    }
    // Written straight away, without handling pending events: a key release
    // handled in the middle of a pass would otherwise be lost.
    if (pass.clipboard)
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

bool CalculatorApp::on_mouse_click(QMouseEvent* event)
{
    const int position = text_area->cursorForPosition(event->position().toPoint()).position();
    const int end = text_area->document()->characterCount() - 1;
    if (position < end)
        return false;
    QTextCursor cursor(text_area->document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(QStringLiteral("\n"));
    text_area->setTextCursor(cursor);
    apply_color_tags();
    text_area->setFocus(Qt::MouseFocusReason);
    return true;
}

void CalculatorApp::clear_text_area()
{
    QTextCursor cursor(text_area->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void CalculatorApp::show_context_menu(const QPoint& screen_position)
{
    if (context_menu)
        context_menu->popup(screen_position);
}

void CalculatorApp::on_closing()
{
    save_settings();
}

}  // namespace quillix
