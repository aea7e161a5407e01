#pragma once

// The figure a line contributes to the totals of a sheet: its last result
// as written, or the one amount a line pasted from a spreadsheet, an invoice
// list or a bank statement holds, in the forms finance documents write it.

#include "arith/decimal_sum.h"
#include "arith/evaluator.h"
#include "arith/result_format.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

namespace quillix {

enum class FigureKind : std::uint8_t {
    None,  // nothing to count: no digit in the line
    Figure,  // counts: `start` and `length` name its figure in the line
    Stale,  // a last result that no longer follows from its expression: left out, and told
    Unread,  // digits that give no figure (no result, or no form a figure is read in): left out, and told
};

struct LineFigure {
    FigureKind kind = FigureKind::None;
    // A figure written as DecimalSum takes it («1,234.50», a result); any
    // other (currency marks, 万, accounting negatives) is read again by
    // read_figure when it is added, so no line keeps a second text.
    bool plain = true;
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const LineFigure&, const LineFigure&) = default;
};

// The amount that `text` stands for when it is one amount alone, as a
// decimal DecimalSum takes («-1234.50», «35000»); empty when it is none.
// White space at its ends aside, it is a number, the marks around it and
// nothing else:
// - the number: ASCII or full-width digits (and full-width "，" "．"),
//   ungrouped or grouped in threes by one kind of mark, "," or a thin,
//   narrow or ordinary no-break space (U+2009, U+202F, U+00A0); an optional
//   "." with digits on both sides;
// - directly behind it, 万 or 亿, which move its point four or eight places;
// - a currency mark in front, behind, or both: «¥», «￥», «RMB», «CNY»,
//   «元», «人民币», with or without white space between;
// - one sign of a negative amount: a "-" in front, a "-" last, or the whole
//   in parentheses, ASCII or full-width («(1,234.50)»).
// Forms that could mean two amounts are not guessed: a decimal comma
// («1.234,50»), digits grouped by ordinary spaces, an exponent, a second
// number or a word.
[[nodiscard]] QString read_figure(QStringView text);

// Whether `text`, white space at its ends aside, is a number as a
// spreadsheet column holds it: an optional "-", ASCII digits ungrouped or
// grouped by "," in threes, an optional fraction. Calculating such a line
// gives the amount it stands for.
[[nodiscard]] bool is_plain_figure(QStringView text);

// A line with "=" gives the number directly behind its last "=" (a result
// number as result_number_length reads it, «1e-05» whole), Stale when
// find_stale_results under `format` marks that result, Unread when no
// decimal number (DecimalSum::is_decimal) stands there («=inf», «=»). A line
// without "=" gives its text without the white space at its ends when
// read_figure reads an amount in it; `plain` when that is an optional "-",
// ASCII digits grouped by "," in threes (or not at all), an optional "."
// with digits on both sides. Any other line is Unread when it holds a
// digit (ASCII or full-width), None when it holds none. Evaluations draw on
// `allowance`; once it is spent a result is not judged stale.
[[nodiscard]] LineFigure line_figure(QStringView line, const ResultFormat& format, WorkAllowance& allowance);

// Whether a pasted `line` is calculated (as a key at its end would): it
// holds an operator between numbers (holds_operator_between_numbers) and is
// not one amount alone, which a paste leaves as it stands, to count as
// the amount it is.
[[nodiscard]] bool is_calculated_when_pasted(QStringView line);

// The totals of a set of lines: the exact sum of their figures, how many
// counted, how many were left out as stale and how many as unread.
struct FigureTotals {
    DecimalSum sum;
    qint64 count = 0;
    qint64 stale = 0;
    qint64 unread = 0;
    // How many counted figures have 0, 1, ... places; the last holds those
    // with that many or more. An average is shown to two places more than
    // the most of them, and more than ten are never shown.
    std::array<qint64, DecimalSum::UNLIMITED_PLACES - 1> places{};

    // The places an average of the counted figures is shown to at
    // unlimited places: two more than the most among them, ten at most.
    [[nodiscard]] int average_places() const;

    // `figure` is line_figure's answer for `line`.
    void add(QStringView line, const LineFigure& figure);
    void remove(QStringView line, const LineFigure& figure);
    FigureTotals& operator+=(const FigureTotals& other);
    FigureTotals& operator-=(const FigureTotals& other);
};

// What the totals are of: «全部», or «选中 3 行» for a selection of
// `selected_lines` (two or more), the count grouped as `format` groups
// («选中 1,200 行»).
[[nodiscard]] QString totals_scope_text(int selected_lines, const ResultFormat& format);

// The text of the totals bar: totals_scope_text; then «合计 12,345.67»,
// «计数 5» and «平均 2,469.13» (left out when nothing counted), «2 行未计入»
// when lines with digits gave no figure, and «1 行结果已过期» when results
// were left out as stale; the parts joined by an ideographic space. Sum and
// average are rendered under `format` (the average at unlimited places to
// FigureTotals::average_places), and the counts are grouped as it groups.
[[nodiscard]] QString totals_text(const FigureTotals& totals, const ResultFormat& format, int selected_lines = 0);

// What the bar's tooltip says of the lines left out as unread, given the
// first few of them (`lines`, numbered from 1) and how many there are in all:
// «未计入：第 3、7、12 行», with «等，共 25 行» behind when there are more;
// empty when there are none.
[[nodiscard]] QString unread_lines_text(const QList<int>& lines, qint64 unread, const ResultFormat& format);

}  // namespace quillix
