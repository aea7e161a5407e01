#include "app/line_writer.h"

#include "live/line_edits.h"
#include "live/line_pass.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

#include <vector>

namespace quillix {

void write_block_text(QPlainTextEdit& area, const QTextBlock& block, const QString& old_line, const QString& line,
                      SelectionAfterWrite selection)
{
    // The document moves cursors on other lines itself; one on this line is
    // mapped here, and only then set, as setting it scrolls it into view.
    QTextCursor cursor = area.textCursor();
    const int line_start = block.position();
    const int line_end = line_start + static_cast<int>(old_line.size());
    auto on_line = [&](int position) { return position >= line_start && position <= line_end; };
    const bool touches_cursor =
        selection == SelectionAfterWrite::Keep && (on_line(cursor.anchor()) || on_line(cursor.position()));
    auto mapped = [&](int position) {
        if (!on_line(position))
            return position < line_start ? position : position + static_cast<int>(line.size() - old_line.size());
        return line_start + map_selection_end(old_line, line, position - line_start);
    };
    // Worked out before the write, while the positions still mean the old line.
    const int anchor = touches_cursor ? mapped(cursor.anchor()) : 0;
    const int position = touches_cursor ? mapped(cursor.position()) : 0;

    // Right to left, so the positions of the edits still to come hold. Each
    // takes the format of the character before it, as typed text does.
    const std::vector<LineEdit> edits = line_edits(old_line, line);
    QTextCursor edit(block);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        edit.setPosition(line_start + static_cast<int>(it->start));
        edit.setPosition(line_start + static_cast<int>(it->start + it->removed), QTextCursor::KeepAnchor);
        edit.insertText(it->inserted.toString());
    }

    if (touches_cursor) {
        cursor.setPosition(anchor);
        cursor.setPosition(position, QTextCursor::KeepAnchor);
        area.setTextCursor(cursor);
    }
}

}  // namespace quillix
