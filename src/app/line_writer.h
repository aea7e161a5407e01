#pragma once

// Writing a recomputed line back into the text area.

#include <QString>

class QTextBlock;
class QTextCursor;

namespace quillix {

// Replaces the text of `block` (which reads `old_line`) by `line`, writing
// only the part that differs, so unchanged characters keep their colours
// and the document reports the smallest change. `kept`, when given, is a
// cursor whose ends keep their characters: ends on other lines keep their
// text, ends on this line move as a pass maps a selection end. The text
// area's own cursor is the caller's to set from it, once any edit block
// around the write has ended: setting it scrolls it into view, which reads
// the layouts of lines that stay out of date until then.
void write_block_text(const QTextBlock& block, const QString& old_line, const QString& line,
                      QTextCursor* kept = nullptr);

}  // namespace quillix
