#pragma once

// Colours the calculator's text in a document, line by line, with the tags
// that scan_color_tags gives each line.
//
// Not a QSyntaxHighlighter, which recolours a block the moment its text changes:
// pasted text stays uncoloured until the next pass, and huge documents are coloured in idle chunks.

#include "arith/result_format.h"
#include "live/color_scan.h"
#include "ui/dirty_spans.h"

#include <QColor>
#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QStringView>
#include <QTextCharFormat>

#include <array>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTextDocument;

namespace quillix {

// The colours of the three tags. Their defaults belong to the options, so
// there are none here: whoever makes a tagger says which colours it paints.
struct TagColors {
    QColor digit_color;
    QColor operator_color;
    QColor result_color;

    friend bool operator==(const TagColors&, const TagColors&) = default;
};

// Keeps the foreground colours of a document equal to what colouring its
// whole text from nothing gives, while each call recolours only the lines
// changed since the previous one. Changes are read from the document's
// contentsChange notifications, so the document's signals must not be
// blocked while its text changes. Text that arrives between two calls keeps
// whatever format the document gives it until the next call. A recoloured
// character has one of five formats: a tag's foreground and nothing else,
// the stale format (a result number that no longer follows from its
// expression under the result format: struck through, in a muted result
// colour), or the empty format. A line of over 10,000 characters keeps the empty format
// throughout, as colouring it would make every edit of it slow to lay out.
class ColorTagger : public QObject {
    Q_OBJECT

public:
    // Every line of the document counts as changed until the first call.
    ColorTagger(QTextDocument* document, const TagColors& colors, QObject* parent = nullptr);

    // Recolours the lines changed since the last call; an unchanged
    // document costs nothing.
    void apply_color_tags();

    // Where a call finds more changed lines than it can colour without a
    // noticeable pause (a large paste or restored text), it colours the
    // range this provider names (the lines on screen) at once and leaves the
    // rest for color_until, announcing them with lines_deferred.
    void set_visible_range_provider(std::function<std::pair<int, int>()> provider);
    // What the provider names now; (-1, -1) without one.
    [[nodiscard]] std::pair<int, int> visible_range() const;
    [[nodiscard]] bool has_pending_lines() const { return !dirty_.empty(); }
    // True while lines a call left for later wait; lines changed since the
    // last call do not count, they wait for the next call.
    [[nodiscard]] bool has_deferred_lines() const { return deferred_ && !dirty_.empty(); }
    // True when some of those lie between the document positions `first`
    // and `last`.
    [[nodiscard]] bool has_deferred_lines_in(int first, int last) const;
    // Colours the lines left for later: those on screen at once, the rest in
    // small batches until `deadline` (one batch at least), so that keys and
    // paints are served between two calls.
    void color_until(const QDeadlineTimer& deadline);
    // True while the tagger writes formats: a contentsChange of the
    // document seen then changed no text.
    [[nodiscard]] bool is_formatting() const { return formatting_; }

    // Recolours every line, as after a change of colours.
    void recolor_all();

    // Counts the lines holding `first` to `last` as changed now, for a change
    // the document reports only later (made inside an edit block), so that it
    // can be coloured within the same block and the line laid out once.
    void mark_changed(int first, int last);

    // What a pass found out about the results of the line at `line_start`,
    // reading `line`: the "=" behind which it wrote the segment's own result
    // (ascending columns). Used by the next call for the stale marks of that
    // line, while it still reads so, instead of evaluating them again.
    void give_known_results(int line_start, const QString& line, std::vector<qsizetype> fresh);

    // Counts the lines holding `first` to `last` as coloured again, for the
    // change of an edit block coloured within it: the document reports that
    // change only as the block ends, and colouring the lines a second time
    // would find nothing to do at the cost of a full scan.
    void mark_colored(int first, int last);

    // New colours take effect at the next apply_color_tags, which then
    // recolours the whole text.
    void set_colors(const TagColors& colors);
    [[nodiscard]] const TagColors& colors() const { return colors_; }

    // The options results are judged by for the stale mark; a change
    // recolours the whole text at the next apply_color_tags. A tagger that
    // was never given one marks nothing stale.
    void set_result_format(const ResultFormat& format);

    [[nodiscard]] QColor color_of(ColorTag tag) const;

signals:
    // A call has left lines for color_until.
    void lines_deferred();

private:
    void on_contents_change(int position, int removed, int added);
    void mark_all_dirty();
    void recolor_lines(int first_position, int last_position);
    void update_formats();

    bool dirty_fits_one_call() const;
    void recolor_range(int first, int last);
    void take_dirty(int first, int last);
    void color_batch(int span_first, int span_last);

    QPointer<QTextDocument> document_;
    std::function<std::pair<int, int>()> visible_range_;
    // A call left lines for later, and color_until has not caught up yet.
    bool deferred_ = false;
    TagColors colors_;
    std::array<QTextCharFormat, 3> tag_formats_;
    QTextCharFormat stale_format_;
    QTextCharFormat plain_format_;
    std::optional<ResultFormat> result_format_;
    struct KnownResults {
        int line_start = -1;
        QString line;
        std::vector<qsizetype> fresh;
    };
    KnownResults known_;
    DirtySpans dirty_;
    int character_count_ = 0;  // as of the last notification seen
    bool formatting_ = false;  // our own format writes are not edits
};

}  // namespace quillix
