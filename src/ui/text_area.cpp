#include "ui/text_area.h"

#include "ui/deferred_text_mime_data.h"
#include "ui/incoming_text.h"
#include "ui/row_ends.h"

#include <QDropEvent>
#include <QEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QPalette>
#include <QScopedValueRollback>
#include <QtMath>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <climits>
#include <iterator>
#include <optional>
#include <utility>

namespace quillix {

namespace {

// Lines longer than this are shaped afresh for every paint rather than
// kept shaped: a kept line holds a few dozen bytes a character.
constexpr int MAX_KEPT_SHAPED_LENGTH = 10'000;

constexpr QPalette::ColorGroup COLOR_GROUPS[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

// The page the tag colours were chosen for, whatever the desktop theme: on
// a dark theme's grey page blue digits and struck-through results can hardly
// be read, and untagged text would turn white.
constexpr QRgb PAGE_COLOR = 0xffffff;
constexpr QRgb TEXT_COLOR = 0x000000;
// Selected characters keep their tag colours over the highlight, so it is
// light: blue, red, green and black all read on it at a contrast of 3:1 or
// more, as large text needs.
constexpr QRgb SELECTION_COLOR = 0xcce4ff;

struct PageRole {
    QPalette::ColorRole role;
    QBrush brush;
};

// An empty HighlightedText brush leaves the tag colours under the selection
// (see keep_page_colors).
const PageRole PAGE_ROLES[] = {
    {QPalette::Base, QBrush(QColor(PAGE_COLOR))},
    {QPalette::Text, QBrush(QColor(TEXT_COLOR))},
    {QPalette::Highlight, QBrush(QColor(SELECTION_COLOR))},
    {QPalette::HighlightedText, QBrush()},
};

bool has_page_colors(const QPalette& palette)
{
    return std::all_of(std::begin(COLOR_GROUPS), std::end(COLOR_GROUPS), [&palette](QPalette::ColorGroup group) {
        return std::all_of(std::begin(PAGE_ROLES), std::end(PAGE_ROLES), [&](const PageRole& page) {
            return palette.brush(group, page.role) == page.brush;
        });
    });
}

// The layout of the text area's lines: Qt's layout for plain text, with rows
// that never end inside a number and a line's change repainting that line.
//
// Qt lays a line out in three places: documentChanged (a change inside one
// line), blockBoundingRect (a line without rows: new, dropped by a width
// change or by a change across lines) and ensureBlockLayout, which only
// callers outside Qt use. The first two are replaced here, so no line is
// drawn with Qt's own rows.
class LineExactLayout : public QPlainTextDocumentLayout {
public:
    explicit LineExactLayout(QTextDocument* document)
        : QPlainTextDocumentLayout(document), block_count_(document->blockCount())
    {
    }

    QRectF blockBoundingRect(const QTextBlock& block) const override
    {
        if (block.isValid() && block.layout()->lineCount() == 0)
            const_cast<LineExactLayout*>(this)->lay_out(block);
        return QPlainTextDocumentLayout::blockBoundingRect(block);
    }

protected:
    // Qt's layout for plain text takes a change of `removed` characters
    // replaced by `added` ones to reach `removed + added` characters past its
    // start. A change that rewrites the end of a line (a result behind its
    // "=", the colours of a chain) then seems to reach into the next line,
    // and the layout repaints the whole view instead of the one line: every
    // key on a chain cost a repaint of every row on screen. Within one line,
    // with no line added or removed, the changed characters are exactly the
    // `added` ones.
    void documentChanged(int from, int removed, int added) override
    {
        QTextDocument* doc = document();
        const int block_count = doc->blockCount();
        const bool same_lines = block_count == block_count_;
        block_count_ = block_count;
        const QTextBlock block = doc->findBlock(from);
        const bool in_line = same_lines && stays_in_line(block, from, added);
        // The rest goes to Qt, which then only drops the layouts of the lines
        // it spans, unless they are one line: that one is laid out here.
        if (!in_line && !(same_lines && block == doc->findBlock(std::max(0, from + removed + added - 1)))) {
            QPlainTextDocumentLayout::documentChanged(from, removed, added);
            return;
        }
        if (!block.isValid()) {
            emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
            return;
        }
        // A line without rows is off screen, or waits for a repaint that an
        // earlier change asked for: it is laid out when it is next drawn or
        // measured. Laid out here, a wide pasted line cost tens of
        // milliseconds at each idle batch of its colours.
        if (block.layout()->lineCount() == 0) {
            if (!in_line)
                emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
            return;
        }
        const qreal height = QPlainTextDocumentLayout::blockBoundingRect(block).height();
        lay_out(block);
        if (in_line && QPlainTextDocumentLayout::blockBoundingRect(block).height() == height)
            emit updateBlock(block);
        else
            emit update(QRectF(0., -doc->documentMargin(), 1e9, 1e9));
    }

private:
    // Added text that ends with its line's break replaced text holding a
    // break too (the number of lines stayed): a line and its break pasted
    // over spans two lines, and the rows below it move.
    static bool stays_in_line(const QTextBlock& block, int from, int added)
    {
        return block.isValid() && from + added < block.position() + block.length();
    }

    // What Qt's own layout of a line does, with rows ended outside numbers.
    // A line that fits its row costs nothing more than there.
    void lay_out(const QTextBlock& block)
    {
        QTextDocument* doc = document();
        QTextLayout* layout = block.layout();
        layout->setTextOption(doc->defaultTextOption());
        const qreal margin = doc->documentMargin();
        // The width Qt was given, which it keeps to itself.
        const qreal text_width = frameBoundingRect(nullptr).width();
        const qreal width = (text_width > 0 ? text_width : qreal(INT_MAX)) - 2 * margin;
        const int length = block.length() - 1 + static_cast<int>(layout->preeditAreaText().size());
        QString text;
        std::optional<QFontMetricsF> metrics;
        qreal height = 0;
        layout->beginLayout();
        for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
            row.setLeadingIncluded(true);
            row.setLineWidth(width);
            if (row.textStart() + row.textLength() < length) {
                if (!metrics) {
                    text = laid_out_text(block);
                    metrics.emplace(doc->defaultFont(), paintDevice());
                }
                end_row_outside_numbers(row, text, width, *metrics);
            }
            row.setPosition(QPointF(margin, height));
            height += row.height();
            if (row.leading() < 0)
                height += qCeil(row.leading());
        }
        layout->endLayout();

        const int line_count = doc->lineCount();
        QTextBlock(block).setLineCount(block.isVisible() ? layout->lineCount() : 0);
        // The view sets its scrolling range from the size; one change of it
        // is reported once, not again for the lines the view lays out then.
        if (doc->lineCount() != line_count && !reporting_size_) {
            const QScopedValueRollback reporting(reporting_size_, true);
            emit documentSizeChanged(documentSize());
        }
    }

    // The line's text with the input method's unfinished text in it.
    static QString laid_out_text(const QTextBlock& block)
    {
        QString text = block.text();
        const QTextLayout* layout = block.layout();
        if (!layout->preeditAreaText().isEmpty())
            text.insert(layout->preeditAreaPosition(), layout->preeditAreaText());
        return text;
    }

    int block_count_;
    bool reporting_size_ = false;
};

}  // namespace

TextArea::TextArea(QWidget* parent) : QPlainTextEdit(parent)
{
    auto* text = new QTextDocument(this);
    text->setDocumentLayout(new LineExactLayout(text));
    // The editor gives its own document the widget's font; a document set
    // later keeps the default one unless told.
    text->setDefaultFont(font());
    setDocument(text);
    setLineWrapMode(QPlainTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAnywhere);
    setUndoRedoEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAccessibleName(QStringLiteral("计算区"));
    keep_page_colors();
    connect(text, &QTextDocument::contentsChange, this, [this] { ++text_notifications_; });
}

// Nothing but the key's own editing runs inside, so any notification here
// is a change of the text.
void TextArea::keyPressEvent(QKeyEvent* event)
{
    const quint64 before = text_notifications_;
    QPlainTextEdit::keyPressEvent(event);
    if (text_notifications_ != before)
        emit key_press_changed_text();
}

void TextArea::paintEvent(QPaintEvent* event)
{
    keep_lines_on_screen_shaped();
    QPlainTextEdit::paintEvent(event);
}

// Qt drops a line's shaped glyphs once it has laid the line out, and shapes
// it again for every paint and every cursor measurement; each run of one
// colour is shaped on its own, so a coloured chain cost several times what
// plain text does at every key. The lines on screen keep their glyphs; a
// line that scrolls away gives them up, laid out once more without them.
void TextArea::keep_lines_on_screen_shaped()
{
    std::vector<QTextBlock> on_screen;
    const qreal bottom = viewport()->height();
    qreal top = contentOffset().y();
    for (QTextBlock block = firstVisibleBlock(); block.isValid() && top <= bottom; block = block.next()) {
        top += blockBoundingRect(block).height();
        if (block.length() > MAX_KEPT_SHAPED_LENGTH || !block.layout())
            continue;
        block.layout()->setCacheEnabled(true);
        on_screen.push_back(block);
    }
    // Typing on a line leaves the same lines on screen.
    const auto kept_block = [](const QTextBlock& block, const QTextCursor& kept) { return kept.block() == block; };
    if (std::equal(on_screen.begin(), on_screen.end(), shaped_lines_.begin(), shaped_lines_.end(), kept_block))
        return;
    for (const QTextCursor& kept : shaped_lines_) {
        if (std::find(on_screen.begin(), on_screen.end(), kept.block()) == on_screen.end())
            lines_to_release_.push_back(kept);
    }
    shaped_lines_.clear();
    for (const QTextBlock& block : on_screen)
        shaped_lines_.emplace_back(block);
    if (!lines_to_release_.empty())
        QTimer::singleShot(0, this, &TextArea::release_shaped_lines);
}

// Laid out again without the cache, a line frees its glyphs. This waits for
// the event loop: a layout change in the middle of a paint is not safe.
void TextArea::release_shaped_lines()
{
    for (const QTextCursor& line : std::exchange(lines_to_release_, {})) {
        const QTextBlock block = line.block();
        // A line back on screen since keeps its glyphs.
        const bool kept = std::any_of(shaped_lines_.begin(), shaped_lines_.end(),
                                      [&block](const QTextCursor& shaped) { return shaped.block() == block; });
        if (kept || !block.isValid() || !block.layout())
            continue;
        block.layout()->setCacheEnabled(false);
        // The line's own characters, not its break: a change that reaches the
        // break counts as one across lines and repaints the whole view.
        if (block.length() > 1)
            document()->markContentsDirty(block.position(), block.length() - 1);
    }
}

// The editor paints a selection with a format of the palette's Highlight as
// background and HighlightedText as foreground. QTextLayout draws selected
// text in its own character format when that foreground has no brush, so an
// empty HighlightedText brush leaves the tag colours (and the ordinary text
// colour of untagged characters) under the highlight.
void TextArea::keep_page_colors()
{
    QPalette colours = palette();
    if (has_page_colors(colours))
        return;
    for (const QPalette::ColorGroup group : COLOR_GROUPS) {
        for (const PageRole& page : PAGE_ROLES)
            colours.setBrush(group, page.role, page.brush);
    }
    setPalette(colours);
}

// A palette set later (a style or theme change, a caller's setPalette) must
// not bring the theme's page or the selection's text colour back.
void TextArea::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        keep_page_colors();
}

int TextArea::position_under(const QPointF& point) const
{
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return 0;
    // Rows above the viewport need no search: clicks land on what is shown.
    QRectF bounds = blockBoundingGeometry(block).translated(contentOffset());
    while (bounds.bottom() <= point.y() && block.next().isValid()) {
        block = block.next();
        bounds = blockBoundingGeometry(block).translated(contentOffset());
    }
    const QTextLayout* layout = block.layout();
    if (!layout || layout->lineCount() == 0)
        return block.position();
    const QPointF in_block = point - bounds.topLeft();
    QTextLine row = layout->lineAt(layout->lineCount() - 1);
    for (int i = 0; i < layout->lineCount(); ++i) {
        if (in_block.y() < layout->lineAt(i).naturalTextRect().bottom()) {
            row = layout->lineAt(i);
            break;
        }
    }
    const int row_end = row.textStart() + row.textLength();
    // The character under the pointer, not the gap nearest to it: a click
    // on the right half of a character is still a click on that character.
    const int column = in_block.x() >= row.naturalTextRect().right()
        ? row_end
        : std::min(row.xToCursor(in_block.x(), QTextLine::CursorOnCharacter), row_end);
    return block.position() + column;
}

QPointF TextArea::onto_text(const QPointF& point) const
{
    const QTextBlock last = document()->lastBlock();
    const QTextLayout* layout = last.layout();
    if (!layout || layout->lineCount() == 0)
        return point;
    const QRectF row = layout->lineAt(layout->lineCount() - 1)
                           .naturalTextRect()
                           .translated(blockBoundingGeometry(last).translated(contentOffset()).topLeft());
    if (point.y() < row.bottom())
        return point;
    return QPointF(point.x(), row.center().y());
}

bool TextArea::may_come_in(const QString& text, const QTextCursor& replaced) const
{
    if (!incoming_text_check_)
        return true;
    // The selection's lines are joined by the paragraph separator; the text
    // area's text joins them by "\n".
    QString replaced_text = replaced.selectedText();
    replaced_text.replace(QChar::ParagraphSeparator, u'\n');
    return incoming_text_check_(text, replaced_text);
}

// What a copy, a drag and the X11 selection get: the plain text alone,
// read when somebody asks for it. The editor's own copied the selection
// with every colour into a document fragment for rich text, and X11 takes
// the selection at every change of it: Ctrl+A held 100,000 lines up for two
// seconds, and reading the plain text out of the document still took a
// fifth of one. The colours mean nothing elsewhere (they follow from the
// text), and a paste here takes the plain text anyway.
QMimeData* TextArea::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (selected_text_source_) {
        const QTextBlock first = document()->findBlock(cursor.selectionStart());
        const QTextBlock last = document()->findBlock(cursor.selectionEnd());
        const SelectedSpan span{first.blockNumber(), cursor.selectionStart() - first.position(), last.blockNumber(),
                                cursor.selectionEnd() - last.position()};
        return new DeferredTextMimeData(selected_text_source_(span));
    }
    auto* data = new QMimeData;
    // As the editor's own plain text reads: breaks as "\n", no-break
    // spaces as spaces.
    QString text = cursor.selectedText();
    for (QChar& c : text) {
        if (c == QChar::ParagraphSeparator || c == QChar::LineSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    data->setText(text);
    return data;
}

// Whether a drag may drop here: only formats are looked at, as reading the
// data of another program's drag at every move of the mouse would be slow.
bool TextArea::canInsertFromMimeData(const QMimeData* source) const
{
    return source && (source->hasText() || source->hasHtml());
}

// Every paste comes here: Ctrl+V, Shift+Insert, the menu and a middle click.
// Qt 6.4's own insertion reads the first format of the data without asking
// whether there is one, so a clipboard that nobody owns any more (or that
// nothing was ever copied to) crashed it; only plain text of our own making
// goes in, and never through it.
void TextArea::insertFromMimeData(const QMimeData* source)
{
    const std::optional<QString> text = incoming_text(source);
    QTextCursor cursor = textCursor();
    if (!text || !may_come_in(*text, cursor))
        return;
    const int first = cursor.selectionStart();
    cursor.insertText(*text);
    setTextCursor(cursor);
    ensureCursorVisible();
    emit text_inserted(first, cursor.position());
}

bool TextArea::drop_text(const QMimeData* source, const QPointF& point, DropSource from)
{
    if (isReadOnly())
        return false;
    const std::optional<QString> text = incoming_text(source);
    if (!text)
        return false;
    TextDrop drop{*text, cursorForPosition(point.toPoint()).position(), QTextCursor()};
    if (from == DropSource::OwnSelection && textCursor().hasSelection()) {
        drop.moved = textCursor();
        if (drop.position >= drop.moved.selectionStart() && drop.position <= drop.moved.selectionEnd())
            return false;
    }
    if (!may_come_in(drop.text, drop.moved))
        return false;
    if (drop_handler_)
        return drop_handler_(drop);
    QTextCursor at(document());
    at.setPosition(drop.position);
    at.insertText(drop.text);
    if (!drop.moved.isNull())
        drop.moved.removeSelectedText();
    setTextCursor(at);
    return true;
}

// Qt's own drop takes a moved selection out before the text goes in, and
// only then learns whether it fits there: the calculator's drop takes it out
// only once the text has landed. An external program keeps its text unless
// the drop landed.
void TextArea::dropEvent(QDropEvent* event)
{
    // Ends the drag's own caret and scrolling, as Qt's drop would.
    QDragLeaveEvent leave;
    QPlainTextEdit::dragLeaveEvent(&leave);
    const bool own = event->source() == viewport() && event->dropAction() == Qt::MoveAction;
    if (drop_text(event->mimeData(), event->position(), own ? DropSource::OwnSelection : DropSource::Elsewhere)) {
        event->acceptProposedAction();
    } else {
        event->setDropAction(Qt::IgnoreAction);
        event->ignore();
    }
}

std::pair<int, int> TextArea::visible_range() const
{
    QTextBlock block = firstVisibleBlock();
    if (!block.isValid())
        return {0, 0};
    const int first = block.position();
    // One row more than fits: the first line may begin above the top.
    const qreal row_height = std::max<qreal>(1, QFontMetricsF(document()->defaultFont()).lineSpacing());
    int rows_left = static_cast<int>(viewport()->height() / row_height) + 2;
    for (;;) {
        rows_left -= std::max(1, block.lineCount());
        if (rows_left <= 0 || !block.next().isValid())
            break;
        block = block.next();
    }
    return {first, block.position() + block.length() - 1};
}

}  // namespace quillix
