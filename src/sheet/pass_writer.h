#pragma once

// The one place where the window writes the text area's document: what
// passes computed (the recomputed lines, the cursor and selection on them,
// and their colours), pastes, undo and redo, and the edits of the user's own
// that the text area does not make itself. Keys the text area handles as
// its own are the only other writes.

#include "live/line_pass.h"
#include "sheet/sheet_area.h"

#include <QString>

#include <functional>

class QTextBlock;
class QTextCursor;

namespace quillix {

// Lines are written character-exactly where they differ from what stands
// there, so unchanged characters keep their colours and the document reports
// the smallest change. Writes happen in one edit block with the colouring of
// the written lines, so each line is laid out once; the text area's cursor is
// set only after the block, and only when it moved, as setting it scrolls it
// into view, which reads line layouts that stay out of date until then.
class PassWriter {
public:
    PassWriter(SheetArea& area, SheetColouring& colours);

    // The pass over the cursor's line `block`, which read `old_line`. A bare
    // cursor goes where the pass puts it; a selection keeps its characters.
    void write_pass(const QTextBlock& block, const QString& old_line, const LinePassResult& pass);

    // Writes one line, `old_line` giving way to `line`. `pass_cursor`, when
    // not negative, is where a pass run with the cursor at the line's end left
    // it: a bare cursor at that end goes there, as after a typed key, rather
    // than behind the new result.
    using LineWrite = std::function<void(const QTextBlock& block, const QString& old_line, const QString& line,
                                         int pass_cursor)>;
    // Lines written through `write` by `body`, all in one edit block; the
    // cursor and selection keep their characters. The lines are coloured once
    // the block has ended.
    void write_lines(const std::function<void(const LineWrite& write)>& body);

    // The clipboard's text put in at the cursor in place of the selection, as
    // the text area's own paste does, and coloured at once.
    void paste();
    // The selection onto the clipboard and out of the text, as the text
    // area's own cut does; what is left is coloured at once.
    void cut();
    // Deletes the whole text, as one change of the document.
    void clear();
    // `text` put in front of the whole text with the cursor behind it, and
    // coloured at once: the text brought back at start.
    void put_at_start(const QString& text);

    // An edit of the user's own that the text area does not make itself (a
    // key given another meaning, a dropped text): `text` put in place of what
    // `at` selects, or in at `at`; `at` then stands behind it. Colours and
    // the pass follow as for a typed key.
    void type(QTextCursor& at, const QString& text);

private:
    SheetArea& area_;
    SheetColouring& colours_;
};

// Replaces the text of `block` (which reads `old_line`) by `line`, writing
// only the part that differs. `kept`, when given, is a cursor whose ends keep
// their characters: ends on other lines keep their text, ends on this line
// move as a pass maps a selection end.
void write_block_text(const QTextBlock& block, const QString& old_line, const QString& line,
                      QTextCursor* kept = nullptr);

}  // namespace quillix
