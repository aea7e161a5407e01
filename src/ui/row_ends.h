#pragma once

// Where the rows of a wrapped line end: never inside a number, on screen
// and on paper alike.

#include <QStringView>

class QFontMetricsF;
class QTextLine;

namespace quillix {

// Qt fills each row with as many characters as fit, so a row could end
// inside a number («=1,934.» above «226»). A row `row` of the line `text`,
// laid out `width` wide, that ends inside a number ends in front of it
// instead; only a number wider than a row by itself is broken.
void end_row_outside_numbers(QTextLine& row, QStringView text, qreal width, const QFontMetricsF& metrics);

}  // namespace quillix
