/*
 * Judges a drop by running the line pass on the line with and without the inserted text; the drop
 * lands only when the outputs differ.
 */
#include "live/drop_rules.h"

namespace quillix {

bool drop_lands(const QString& line, int column, const QString& dropped, const LinePassOptions& options)
{
    if (dropped.contains(u'\n'))
        return true;
    const int length = static_cast<int>(dropped.size());
    const QString with_drop = QString(line).insert(column, dropped);
    // The pass with the drop puts the cursor behind the inserted text, the pass without it at the
    // drop column.
    return run_line_pass(with_drop, column + length, options).line != run_line_pass(line, column, options).line;
}

}  // namespace quillix
