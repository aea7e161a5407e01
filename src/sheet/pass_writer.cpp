#include "sheet/pass_writer.h"

#include "live/line_edits.h"

#include <QTextBlock>
#include <QTextCursor>

#include <vector>

namespace quillix {

namespace {

// Sets the text area's cursor to `kept` where a write moved it.
void keep_cursor(SheetArea& area, const QTextCursor& kept)
{
    const QTextCursor now = area.text_cursor();
    if (kept.anchor() != now.anchor() || kept.position() != now.position())
        area.set_text_cursor(kept);
}

}  // namespace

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

PassWriter::PassWriter(SheetArea& area, SheetColouring& colours) : area_(area), colours_(colours) { }

void PassWriter::write_pass(const QTextBlock& block, const QString& old_line, const LinePassResult& pass)
{
    QTextCursor kept = area_.text_cursor();
    if (pass.line == old_line) {
        if (!kept.hasSelection() && kept.position() != block.position() + pass.cursor) {
            kept.setPosition(block.position() + pass.cursor);
            area_.set_text_cursor(kept);
        }
        return;
    }
    // The document reports an edit block's change only at its end, so the
    // colouring is told of the line here, and of what the pass found out
    // about its results.
    QTextCursor batch(area_.document());
    batch.beginEditBlock();
    if (kept.hasSelection()) {
        write_block_text(block, old_line, pass.line, &kept);
    } else {
        write_block_text(block, old_line, pass.line);
        kept.setPosition(block.position() + pass.cursor);
    }
    const int line_start = block.position();
    const int line_end = line_start + static_cast<int>(pass.line.size());
    colours_.mark_changed(line_start, line_end);
    colours_.give_known_results(line_start, pass.line, pass.fresh_results);
    colours_.apply_color_tags();
    batch.endEditBlock();
    colours_.mark_colored(line_start, line_end);
    keep_cursor(area_, kept);
}

void PassWriter::write_lines(const std::function<void(const LineWrite& write)>& body)
{
    QTextCursor kept = area_.text_cursor();
    QTextCursor batch(area_.document());
    batch.beginEditBlock();
    body([&kept](const QTextBlock& block, const QString& old_line, const QString& line, int pass_cursor) {
        const bool at_line_end = pass_cursor >= 0 && !kept.hasSelection()
                                 && kept.position() == block.position() + static_cast<int>(old_line.size());
        write_block_text(block, old_line, line, &kept);
        if (at_line_end)
            kept.setPosition(block.position() + pass_cursor);
    });
    batch.endEditBlock();
    keep_cursor(area_, kept);
    colours_.apply_color_tags();
}

void PassWriter::type(QTextCursor& at, const QString& text)
{
    if (text.isEmpty())
        at.removeSelectedText();
    else
        at.insertText(text);
}

void PassWriter::paste()
{
    area_.paste();
    colours_.apply_color_tags();
}

void PassWriter::cut()
{
    area_.cut();
    colours_.apply_color_tags();
}

void PassWriter::clear()
{
    QTextCursor cursor(area_.document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void PassWriter::put_at_start(const QString& text)
{
    QTextCursor cursor(area_.document());
    cursor.setPosition(0);
    cursor.insertText(text);
    area_.set_text_cursor(cursor);
    colours_.apply_color_tags();
}

}  // namespace quillix
