#pragma once

// Where a line too long for its row may wrap: between numbers, operators and
// "=", never inside a number, so no row ends in a figure that reads as
// complete («=193» above «4.23»).

#include <QStringView>

namespace quillix {

// True when a row of `line` may end in front of column `column`: false at
// either end of the line, inside a number (a run of decimal digits, "," and
// "."), between the halves of a surrogate pair and in front of a combining
// mark. Where a number alone is wider than its row, the layout still breaks
// it; this rule does not decide that.
[[nodiscard]] bool may_wrap_before(QStringView line, qsizetype column);

}  // namespace quillix
