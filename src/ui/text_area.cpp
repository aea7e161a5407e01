#include "ui/text_area.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <QPlainTextDocumentLayout>
#include <QTextDocument>
#include <QPalette>
#include <QTextBlock>
#include <QTextLayout>
#include <QTextOption>
#include <QTimer>

#include <algorithm>
#include <iterator>
#include <utility>

namespace quillix {

namespace {

// Lines longer than this are shaped afresh for every paint rather than
// kept shaped: a kept line holds a few dozen bytes a character.
constexpr int MAX_KEPT_SHAPED_LENGTH = 10'000;

constexpr QPalette::ColorGroup COLOR_GROUPS[] = {QPalette::Active, QPalette::Inactive, QPalette::Disabled};

bool highlighted_text_is_unset(const QPalette& palette)
{
    return std::all_of(std::begin(COLOR_GROUPS), std::end(COLOR_GROUPS), [&palette](QPalette::ColorGroup group) {
        return palette.brush(group, QPalette::HighlightedText).style() == Qt::NoBrush;
    });
}

// Qt's layout for plain text takes a change of `removed` characters
// replaced by `added` ones to reach `removed + added` characters past its
// start. A change that rewrites the end of a line (a result behind its "=",
// the colours of a chain) then seems to reach into the next line, and the
// layout repaints the whole view instead of the one line: every key on a
// chain cost a repaint of every row on screen. Within one line, with no line
// added or removed, the changed characters are exactly the `added` ones.
class LineExactLayout : public QPlainTextDocumentLayout {
public:
    explicit LineExactLayout(QTextDocument* document)
        : QPlainTextDocumentLayout(document), block_count_(document->blockCount())
    {
    }

protected:
    void documentChanged(int from, int removed, int added) override
    {
        const QTextDocument* doc = document();
        const int block_count = doc->blockCount();
        const bool same_lines = block_count == block_count_;
        block_count_ = block_count;
        if (same_lines && added > 0 && stays_in_line(doc->findBlock(from), from, added)) {
            QPlainTextDocumentLayout::documentChanged(from, 0, added);
            return;
        }
        QPlainTextDocumentLayout::documentChanged(from, removed, added);
    }

private:
    // Added text that ends with its line's break replaced text holding a
    // break too (the number of lines stayed): a line and its break pasted
    // over spans two lines, and the rows below it move.
    static bool stays_in_line(const QTextBlock& block, int from, int added)
    {
        return from + added < block.position() + block.length();
    }

    int block_count_;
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
    keep_text_colors_in_selection();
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
void TextArea::keep_text_colors_in_selection()
{
    QPalette colours = palette();
    if (highlighted_text_is_unset(colours))
        return;
    for (const QPalette::ColorGroup group : COLOR_GROUPS)
        colours.setBrush(group, QPalette::HighlightedText, QBrush());
    setPalette(colours);
}

// A palette set later (a style or theme change, a caller's setPalette) must
// not bring the selection's text colour back.
void TextArea::changeEvent(QEvent* event)
{
    QPlainTextEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        keep_text_colors_in_selection();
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

QString TextArea::with_plain_line_breaks(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (QChar& c : text) {
        if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
    }
    return text;
}

void TextArea::insertFromMimeData(const QMimeData* source)
{
    if (!source || !source->hasText()) {
        QPlainTextEdit::insertFromMimeData(source);
        return;
    }
    QMimeData plain;
    plain.setText(with_plain_line_breaks(source->text()));
    QPlainTextEdit::insertFromMimeData(&plain);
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
