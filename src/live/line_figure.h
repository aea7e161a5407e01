#pragma once

// The figure a line contributes to the totals of a sheet: its last result
// as written, or the one number a line pasted from a spreadsheet holds.

#include "arith/decimal_sum.h"
#include "arith/evaluator.h"
#include "arith/result_format.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace quillix {

enum class FigureKind : std::uint8_t {
    None,  // nothing to count
    Figure,  // counts: `start` and `length` name its number in the line
    Stale,  // a last result that no longer follows from its expression: left out, and told
};

struct LineFigure {
    FigureKind kind = FigureKind::None;
    qsizetype start = 0;
    qsizetype length = 0;

    friend bool operator==(const LineFigure&, const LineFigure&) = default;
};

// A line with "=" gives the number directly behind its last "=" (a result
// number as result_number_length reads it, «1e-05» whole), Stale when
// find_stale_results under `format` marks that result, None when no
// decimal number (DecimalSum::is_decimal) stands there («=inf», «=»). A line
// without "=" gives its text without the white space at its ends when that
// is one number alone: an optional "-", digits grouped by "," in threes (or
// not at all), an optional "." with digits on both sides; None otherwise.
// Evaluations draw on `allowance`; once it is spent a result is not judged
// stale.
[[nodiscard]] LineFigure line_figure(QStringView line, const ResultFormat& format, WorkAllowance& allowance);

// The totals of a set of lines: the exact sum of their figures, how many
// counted, and how many were left out as stale.
struct FigureTotals {
    DecimalSum sum;
    qint64 count = 0;
    qint64 stale = 0;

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
// «计数 5», «平均 2,469.13» (left out when nothing counted) and «1 行结果已过期»
// when results were left out as stale; the parts joined by an ideographic
// space. Sum and average are rendered under `format`, and the counts are
// grouped as it groups.
[[nodiscard]] QString totals_text(const FigureTotals& totals, const ResultFormat& format, int selected_lines = 0);

}  // namespace quillix
