#include "ui/row_ends.h"

#include "live/line_wrap.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <algorithm>

namespace quillix {

namespace {

// Whether the text of `run` is wider than `width`. A number of a million
// digits is measured only as far as a row reaches.
bool wider_than(QStringView run, qreal width, const QFontMetricsF& metrics)
{
    for (qsizetype length = 64;; length *= 2) {
        const bool whole = length >= run.size();
        if (metrics.horizontalAdvance(run.first(whole ? run.size() : length).toString()) > width)
            return true;
        if (whole)
            return false;
    }
}

qsizetype code_points(QStringView text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// Sets a row to end at column `end` of `text`. Qt counts a row's columns in
// glyphs, mostly one a code point, so the count is corrected until it fits.
void set_row_end(QTextLine& row, QStringView text, int end, qreal width)
{
    const int start = row.textStart();
    qsizetype columns = code_points(text.sliced(start, end - start));
    for (int attempt = 0; attempt < 4 && columns > 0; ++attempt) {
        row.setNumColumns(static_cast<int>(columns), width);
        const int reached = start + row.textLength();
        if (reached == end)
            return;
        columns += reached < end ? code_points(text.sliced(reached, end - reached))
                                 : -code_points(text.sliced(end, reached - end));
    }
}

}  // namespace

// Qt fills each row with as many characters as fit, so a row could end
// inside a number («=1,934.» above «226»). A row that would now end inside a
// number ends in front of it instead, and the number starts the next row;
// only a number wider than a row by itself starts where it stands and fills
// the row. `text` is the line as laid out.
void end_row_outside_numbers(QTextLine& row, QStringView text, qreal width, const QFontMetricsF& metrics)
{
    const int start = row.textStart();
    const int filled = start + row.textLength();
    if (filled >= text.size() || may_wrap_before(text, filled))
        return;
    int number_start = filled - 1;
    while (number_start > start && !may_wrap_before(text, number_start))
        --number_start;
    if (number_start == start)
        return;
    int number_end = filled + 1;
    while (number_end < text.size() && !may_wrap_before(text, number_end))
        ++number_end;
    if (wider_than(text.sliced(number_start, number_end - number_start), width, metrics))
        return;
    set_row_end(row, text, number_start, width);
}

}  // namespace quillix
