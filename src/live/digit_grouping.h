#pragma once

// Live regrouping of the numbers of a line with "," as thousands separator.

#include <QString>

namespace quillix {

// The rewrite of one number run ("[\d,]+(?:\.\d*)?"): commas dropped, the
// integer part written in ASCII digits without leading zeros and grouped by
// threes, the fraction kept as typed. A run without any digit is returned
// unchanged. Works on digits as text, so any number of digits is fine.
[[nodiscard]] QString replace_match(const QString& run);

struct GroupedLine {
    QString line;
    int cursor;  // the column that stays behind the same characters
    bool changed;  // false: `line` and `cursor` are the input unchanged
};

// Regroups every number run of `line`, except the digits of an exponent
// behind a run («1.5e1234», «5e-06»), which stay as they are; the cursor
// keeps the count of characters other than "," in front of it.
[[nodiscard]] GroupedLine group_digits(const QString& line, int cursor);

// The column of `new_line` behind as many characters other than "," as
// stand in front of `column` in `line`; the end of `new_line` when it holds
// fewer. This is how the grouping keeps the cursor behind its characters.
[[nodiscard]] int map_column_past_commas(const QString& line, const QString& new_line, int column);

}  // namespace quillix
