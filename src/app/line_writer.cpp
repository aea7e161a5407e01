#include "app/line_writer.h"

#include "live/line_edits.h"
#include "live/line_pass.h"

#include <QTextBlock>
#include <QTextCursor>

#include <vector>

namespace quillix {

void write_block_text(const QTextBlock& block, const QString& old_line, const QString& line, QTextCursor* kept)
{
    // The document moves cursors on other lines itself; an end on this line
    // is mapped here, worked out while the positions still mean the old line.
    const int line_start = block.position();
    const int line_end = line_start + static_cast<int>(old_line.size());
    auto on_line = [&](int position) { return position >= line_start && position <= line_end; };
    const bool touches_kept = kept && (on_line(kept->anchor()) || on_line(kept->position()));
    auto mapped = [&](int position) {
        if (!on_line(position))
            return position < line_start ? position : position + static_cast<int>(line.size() - old_line.size());
        return line_start + map_selection_end(old_line, line, position - line_start);
    };
    const int anchor = touches_kept ? mapped(kept->anchor()) : 0;
    const int position = touches_kept ? mapped(kept->position()) : 0;

    // Right to left, so the positions of the edits still to come hold. Each
    // takes the format of the character before it, as typed text does.
    const std::vector<LineEdit> edits = line_edits(old_line, line);
    QTextCursor edit(block);
    for (auto it = edits.rbegin(); it != edits.rend(); ++it) {
        edit.setPosition(line_start + static_cast<int>(it->start));
        edit.setPosition(line_start + static_cast<int>(it->start + it->removed), QTextCursor::KeepAnchor);
        edit.insertText(it->inserted.toString());
    }

    if (touches_kept) {
        kept->setPosition(anchor);
        kept->setPosition(position, QTextCursor::KeepAnchor);
    }
}

}  // namespace quillix
