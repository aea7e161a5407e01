#pragma once

// What becomes of text dropped into a line: a drop is an insertion followed
// by the pass its line gets, as typed text is.

#include "live/line_pass.h"

#include <QString>

namespace quillix {

// Whether `dropped`, put into `line` at `column`, makes a difference once its
// pass has run: false when the pass makes the line what it makes of it
// without the drop, as for digits dropped into a result, which the pass
// writes back over them. Text of several lines always lands.
[[nodiscard]] bool drop_lands(const QString& line, int column, const QString& dropped, const LinePassOptions& options);

}  // namespace quillix
