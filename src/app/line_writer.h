#pragma once

// Writing a recomputed line back into the text area.

#include <QString>

class QPlainTextEdit;
class QTextBlock;

namespace quillix {

enum class SelectionAfterWrite {
    Keep,  // the cursor and selection keep their characters
    LeaveToCaller,  // the caller puts the cursor where it belongs
};

// Replaces the text of `block` (which reads `old_line`) by `line`, writing
// only the part that differs, so unchanged characters keep their colours
// and the document reports the smallest change. With Keep, the text area's
// cursor and selection keep their characters: ends on other lines keep
// their text, ends on this line move as a pass maps a selection end.
void write_block_text(QPlainTextEdit& area, const QTextBlock& block, const QString& old_line, const QString& line,
                      SelectionAfterWrite selection = SelectionAfterWrite::Keep);

}  // namespace quillix
