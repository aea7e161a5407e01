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
    int cursor;    // the column that stays behind the same characters
    bool changed;  // false: `line` and `cursor` are the input unchanged
};

// Regroups every number run of `line`; the cursor keeps the count of
// characters other than "," in front of it.
[[nodiscard]] GroupedLine group_digits(const QString& line, int cursor);

}  // namespace quillix
