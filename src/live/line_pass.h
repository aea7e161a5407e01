#pragma once

// One pass of the line processor as a pure function of a line, its cursor
// column and the options: the result chain is recomputed and written, with
// the digit grouping first when separators are on.

#include "arith/result_format.h"

#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace quillix {

struct LinePassOptions {
    ResultFormat format;  // its use_thousands_separator also switches the grouping
    bool auto_copy_result = true;
};

struct LinePassResult {
    QString line;
    int cursor;  // never inside a surrogate pair
    std::optional<QString> clipboard;  // the result at the cursor, when auto-copy writes one
    // The value of that result, for a copy rendered in a format of its own
    // (without separators); set with `clipboard`.
    std::optional<double> clipboard_value;
    // The columns of the "=" of `line` behind which the pass wrote the result
    // of the segment in front, in ascending order: those results follow from
    // their expressions, and need not be evaluated again to tell.
    std::vector<qsizetype> fresh_results;
};

// Runs one pass over `line` with the cursor at `cursor` (clamped to the
// line). Where the segment at the cursor has no result the line comes back
// as the grouping left it and nothing goes to the clipboard. The work grows
// with the line's length times its number of "=" at most.
[[nodiscard]] LinePassResult run_line_pass(const QString& line, int cursor, const LinePassOptions& options);

// The pass run_line_pass gives, when it changes `line`; nullopt when the line
// would stay as it is, so there is nothing to write.
[[nodiscard]] std::optional<LinePassResult> changing_line_pass(const QString& line, int cursor,
                                                               const LinePassOptions& options);

// Where a selection end at `column` of `line` stands once a pass has made
// the line `new_line`: behind the same characters other than ",", as the
// grouping keeps the cursor; an end at the end of the line stays at its end,
// so a selection reaching it (select all) also covers what the pass appended.
[[nodiscard]] int map_selection_end(const QString& line, const QString& new_line, int column);

// Whether `line` holds a calculation to run when it is pasted: an operator
// sign with a digit somewhere before it and one somewhere after it. A number
// alone («-1,234.50», as a spreadsheet gives it) holds none.
[[nodiscard]] bool holds_operator_between_numbers(QStringView line);

// Length of the result number at `pos` of `text`, or 0 when the text there
// does not begin with one: an optional "-", then as many as follow of
// digits, "," and ".", the words «inf» and «nan», and, not first, exponent
// marks with their first digit ("e5", "e-0"). So every result text a pass
// writes reads back whole («5e-06», «-inf», «nan», «1,234.50»), and so does
// anything glued to it that reads as more of a result («5e-06e-06»,
// «infinf» from older passes), which a rewrite replaces with it.
[[nodiscard]] qsizetype result_number_length(QStringView text, qsizetype pos);

// An "=" of a line and the result number written behind it.
struct WrittenResult {
    qsizetype equals;  // column of the "="
    qsizetype length;  // length of its result number, 0 when none stands there
};

// Calls `visit` with each "=" of `line`, left to right, and the result behind
// it as result_number_length reads it, until `visit` gives false.
template <typename Visit>
void for_each_written_result(QStringView line, Visit&& visit)
{
    for (qsizetype eq = line.indexOf(u'='); eq >= 0; eq = line.indexOf(u'=', eq + 1)) {
        if (!visit(WrittenResult{eq, result_number_length(line, eq + 1)}))
            return;
    }
}

// True when some "=" of `line` has a result number behind it.
[[nodiscard]] bool holds_written_result(QStringView line);

}  // namespace quillix
