#include "ui/color_tags.h"

#include "live/stale_results.h"

#include <QScopeGuard>
#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVarLengthArray>

#include <algorithm>
#include <utility>

namespace quillix {

namespace {

// About fifteen microseconds a line go to the document's format writes, and
// about one a character where every character takes a format of its own, so
// this many lines or characters are coloured at once within a few
// milliseconds; more wait for idle time.
constexpr int MAX_LINES_PER_CALL = 300;
constexpr int MAX_CHARACTERS_PER_CALL = 6000;

// Lines left for later are coloured in batches of at most this many lines
// or characters, so that a deadline is kept within a millisecond or so
// however the lines are made.
constexpr int MAX_LINES_PER_BATCH = 50;
constexpr int MAX_CHARACTERS_PER_BATCH = 2000;

// Past this many wrapped rows a line's layout is dropped before its format
// writes rather than walked once per write.
constexpr int MAX_ROWS_KEPT_LAID_OUT = 32;

// Lines longer than this are shown in the plain format. Qt lays out a line
// again on every edit, once per run of one format: a megabyte of "1+1+…"
// coloured took seconds a key where the plain line takes a fraction of
// one. Nobody reads colours on a line of that length.
constexpr qsizetype MAX_COLORED_LINE_LENGTH = 10'000;

// The result colour at this opacity, struck through, marks a result that no
// longer follows from its expression: still readable, plainly not valid.
constexpr double STALE_OPACITY = 0.5;

// Document positions [start, end) that take one format.
struct Piece {
    int start;
    int end;
    const QTextCharFormat* format;
};

// Appends to `writes` the pieces of `block` (in document positions) whose
// characters do not all have the format the scan gives them.
struct LineFormats {
    const QTextCharFormat& plain;
    const std::array<QTextCharFormat, 3>& tags;
    const QTextCharFormat& stale;
    const std::optional<ResultFormat>& result_format;
    // Results a pass has just written, for the one line it names.
    int known_line_start;
    const QString& known_line;
    const std::vector<qsizetype>& known_fresh;
};

void collect_writes(const QTextBlock& block, const LineFormats& formats, WorkAllowance& allowance,
                    QVarLengthArray<Piece, 32>& writes)
{
    const QString text = block.text();
    const int base = block.position();
    QVarLengthArray<Piece, 32> wanted;
    int done = 0;
    const bool colored = text.size() <= MAX_COLORED_LINE_LENGTH;
    const std::vector<TagRange> runs = colored ? scan_color_tags(text) : std::vector<TagRange>{};
    const bool known = base == formats.known_line_start && text == formats.known_line;
    const std::vector<StaleResult> stale = colored && formats.result_format && text.contains(u'=')
        ? find_stale_results(text, *formats.result_format, allowance,
                             known ? std::span<const qsizetype>(formats.known_fresh) : std::span<const qsizetype>())
        : std::vector<StaleResult>{};
    auto next_stale = stale.begin();
    for (const TagRange& run : runs) {
        const int start = static_cast<int>(run.start);
        const int end = start + static_cast<int>(run.length);
        if (start > done)
            wanted.append({base + done, base + start, &formats.plain});
        // A result run starts directly behind its "=", as a stale result does.
        while (next_stale != stale.end() && next_stale->start < run.start)
            ++next_stale;
        const bool is_stale =
            run.tag == ColorTag::Result && next_stale != stale.end() && next_stale->start == run.start;
        wanted.append(
            {base + start, base + end, is_stale ? &formats.stale : &formats.tags[static_cast<std::size_t>(run.tag)]});
        done = end;
    }
    if (done < text.size())
        wanted.append({base + done, base + static_cast<int>(text.size()), &formats.plain});

    // Fragments and pieces both run along the line in order; a fragment's
    // position is counted here, as asking for it walks the document's tree.
    qsizetype next = 0;
    bool differs = false;
    int fragment_start = base;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd() && next < wanted.size(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int fragment_end = fragment_start + fragment.length();
        const QTextCharFormat format = fragment.charFormat();
        while (next < wanted.size() && wanted[next].start < fragment_end) {
            differs = differs || format != *wanted[next].format;
            if (wanted[next].end > fragment_end)
                break;
            if (differs)
                writes.append(wanted[next]);
            differs = false;
            ++next;
        }
        fragment_start = fragment_end;
    }
    for (; next < wanted.size(); ++next)
        writes.append(wanted[next]);
}

}  // namespace

ColorTagger::ColorTagger(QTextDocument* document, const TagColors& colors, QObject* parent)
    : QObject(parent), document_(document), colors_(colors)
{
    update_formats();
    if (!document_)
        return;
    // A document emits contentsChange only once it has a layout; a text
    // widget's document has one already, a bare document gets the default.
    document_->documentLayout();
    character_count_ = document_->characterCount();
    mark_all_dirty();
    connect(document_, &QTextDocument::contentsChange, this, &ColorTagger::on_contents_change);
}

QColor ColorTagger::color_of(ColorTag tag) const
{
    switch (tag) {
    case ColorTag::Digit:
        return colors_.digit_color;
    case ColorTag::Operator:
        return colors_.operator_color;
    case ColorTag::Result:
        return colors_.result_color;
    }
    return {};
}

void ColorTagger::set_colors(const TagColors& colors)
{
    if (colors == colors_)
        return;
    colors_ = colors;
    update_formats();
    mark_all_dirty();
}

void ColorTagger::set_result_format(const ResultFormat& format)
{
    if (result_format_ == format)
        return;
    result_format_ = format;
    mark_all_dirty();
}

void ColorTagger::mark_changed(int first, int last)
{
    dirty_.mark(first, last);
}

void ColorTagger::give_known_results(int line_start, const QString& line, std::vector<qsizetype> fresh)
{
    known_ = KnownResults{line_start, line, std::move(fresh)};
}

void ColorTagger::mark_colored(int first, int last)
{
    if (!document_)
        return;
    dirty_.clamp(document_->characterCount() - 1);
    take_dirty(first, last);
}

void ColorTagger::recolor_all()
{
    mark_all_dirty();
    apply_color_tags();
}

void ColorTagger::set_visible_range_provider(std::function<std::pair<int, int>()> provider)
{
    visible_range_ = std::move(provider);
}

std::pair<int, int> ColorTagger::visible_range() const
{
    return visible_range_ ? visible_range_() : std::pair(-1, -1);
}

void ColorTagger::apply_color_tags()
{
    // A pass's findings hold for this call only: the line may change after.
    const auto forget_known = qScopeGuard([this] { known_ = KnownResults{}; });
    if (!document_)
        return;
    dirty_.clamp(document_->characterCount() - 1);
    if (dirty_.empty())
        return;
    if (dirty_fits_one_call() || !visible_range_) {
        for (const DirtySpans::Span& span : dirty_.take_all())
            recolor_range(span.first, span.last);
        return;
    }
    const auto [first, last] = visible_range_();
    take_dirty(first, last);
    recolor_range(first, last);
    if (!dirty_.empty()) {
        deferred_ = true;
        emit lines_deferred();
    }
}

// Whether the changed spans are few enough lines and characters to be
// coloured at once.
bool ColorTagger::dirty_fits_one_call() const
{
    int lines = 0;
    qsizetype characters = 0;
    for (const DirtySpans::Span& span : dirty_.spans()) {
        lines += document_->findBlock(span.last).blockNumber() - document_->findBlock(span.first).blockNumber() + 1;
        characters += span.last - span.first + 1;
        if (lines > MAX_LINES_PER_CALL || characters > MAX_CHARACTERS_PER_CALL)
            return false;
    }
    return true;
}

void ColorTagger::recolor_range(int first, int last)
{
    const int last_position = document_->characterCount() - 1;
    first = std::clamp(first, 0, last_position);
    last = std::clamp(last, first, last_position);
    recolor_lines(first, last);
}

// Removes the lines holding `first` to `last` from the changed spans.
void ColorTagger::take_dirty(int first, int last)
{
    const int line_start = document_->findBlock(first).position();
    const QTextBlock end_block = document_->findBlock(last);
    dirty_.take(line_start, end_block.position() + end_block.length() - 1);
}

bool ColorTagger::has_deferred_lines_in(int first, int last) const
{
    if (!has_deferred_lines())
        return false;
    return std::any_of(dirty_.spans().begin(), dirty_.spans().end(),
                       [&](const DirtySpans::Span& span) { return span.first <= last && span.last >= first; });
}

void ColorTagger::color_until(const QDeadlineTimer& deadline)
{
    if (!document_) {
        deferred_ = false;
        return;
    }
    dirty_.clamp(document_->characterCount() - 1);
    // The lines on screen first, whole, as a call colours them: the user
    // may have scrolled to lines that still wait.
    bool coloured = false;
    const auto [visible_first, visible_last] = visible_range();
    if (visible_first >= 0 && has_deferred_lines_in(visible_first, visible_last)) {
        take_dirty(visible_first, visible_last);
        recolor_range(visible_first, visible_last);
        coloured = true;
    }
    while (!coloured || !deadline.hasExpired()) {
        dirty_.clamp(document_->characterCount() - 1);
        if (dirty_.empty())
            break;
        const auto [span_first, span_last] = dirty_.spans().front();
        color_batch(span_first, span_last);
        coloured = true;
    }
    if (dirty_.empty())
        deferred_ = false;
}

// Colours lines from the one holding `span_first`, in a batch that ends at
// the line holding `span_last` or at the line that reaches the line or
// character budget, whichever comes first; it holds one line at least.
void ColorTagger::color_batch(int span_first, int span_last)
{
    const QTextBlock last_block = document_->findBlock(span_last);
    QTextBlock batch_end = document_->findBlock(span_first);
    int lines = 1;
    qsizetype characters = batch_end.length();
    while (batch_end != last_block && lines < MAX_LINES_PER_BATCH) {
        const QTextBlock next = batch_end.next();
        if (characters + next.length() > MAX_CHARACTERS_PER_BATCH)
            break;
        batch_end = next;
        ++lines;
        characters += next.length();
    }
    const int batch_last = batch_end.position() + batch_end.length() - 1;
    take_dirty(span_first, batch_last);
    recolor_range(span_first, batch_last);
}

void ColorTagger::update_formats()
{
    for (const ColorTag tag : {ColorTag::Digit, ColorTag::Operator, ColorTag::Result}) {
        QTextCharFormat format;
        format.setForeground(color_of(tag));
        tag_formats_[static_cast<std::size_t>(tag)] = format;
    }
    QColor muted = colors_.result_color;
    muted.setAlphaF(STALE_OPACITY);
    stale_format_ = QTextCharFormat();
    stale_format_.setForeground(muted);
    stale_format_.setFontStrikeOut(true);
}

void ColorTagger::mark_all_dirty()
{
    dirty_.clear();
    if (document_)
        dirty_.mark(0, document_->characterCount() - 1);
}

// The document's size is followed through every notification, our own
// format writes included, as the shift of the next edit is measured by it.
void ColorTagger::on_contents_change(int position, int removed, int added)
{
    const int count = document_->characterCount();
    const int shift = count - character_count_;
    character_count_ = count;
    if (formatting_)
        return;
    dirty_.follow({.position = position, .removed = removed, .added = added, .shift = shift});
}

// Gives every character of the lines that hold `first_position` to
// `last_position` exactly the format of its tag (or the plain format), so
// nothing of their earlier colours remains. Pieces whose characters have
// that format already are left alone: a typed digit beside digits then costs
// no write and no relayout. One edit block per span lets the layout redo
// the lines once, not once per piece.
void ColorTagger::recolor_lines(int first_position, int last_position)
{
    QTextBlock block = document_->findBlock(first_position);
    const QTextBlock last_block = document_->findBlock(last_position);
    QVarLengthArray<Piece, 32> writes;
    // One allowance for the call bounds the evaluations the stale marks
    // need, however many heavy lines a paste brings.
    WorkAllowance allowance;
    const LineFormats formats{plain_format_, tag_formats_, stale_format_,    result_format_,
                              known_.line_start, known_.line, known_.fresh};
    while (block.isValid()) {
        const qsizetype before = writes.size();
        collect_writes(block, formats, allowance, writes);
        // Each write drops the line's layout, and dropping it walks every
        // wrapped row the layout still holds: for one very long line that
        // made the writes quadratic (a megabyte of "1+1+…" took most of a
        // minute). The line is laid out afresh after the writes anyway. A
        // line of a few rows keeps its layout: without one the editor cannot
        // tell that the line kept its height and repaints the whole view.
        if (writes.size() != before && block.layout() && block.layout()->lineCount() > MAX_ROWS_KEPT_LAID_OUT)
            block.layout()->clearLayout();
        if (block == last_block)
            break;
        block = block.next();
    }
    if (writes.isEmpty())
        return;

    const QScopedValueRollback guard(formatting_, true);
    QTextCursor cursor(document_);
    cursor.beginEditBlock();
    for (const Piece& piece : std::as_const(writes)) {
        cursor.setPosition(piece.start);
        cursor.setPosition(piece.end, QTextCursor::KeepAnchor);
        cursor.setCharFormat(*piece.format);
    }
    cursor.endEditBlock();
}

}  // namespace quillix
