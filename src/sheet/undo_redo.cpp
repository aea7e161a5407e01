#include "sheet/undo_redo.h"

#include "sheet/text_mirror.h"

#include <QScopedValueRollback>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace quillix {

namespace {

StepPayload payload_of(const Replay& replay)
{
    const StepPayload* payload = std::any_cast<StepPayload>(&replay.payload);
    return payload ? *payload : StepPayload{};
}

}  // namespace

UndoRedo::UndoRedo(EditHistory& history, TextMirror& mirror, SheetArea& area, PassWriter& writer,
                   SheetCalculation& calculation, Steps steps)
    : history_(history), mirror_(mirror), area_(area), writer_(writer), calculation_(calculation),
      steps_(std::move(steps))
{
}

// The step's work that has not finished stops, so the text reads exactly
// as it did before the step; a paste's lines still waiting are kept for a
// redo. An option change takes its options back with its text.
bool UndoRedo::undo()
{
    const CursorPlace cursor = steps_.cursor();
    const std::optional<Replay> replay = history_.next_undo(cursor);
    if (!replay)
        return false;
    if (!replay_applies(mirror_.all_lines(), replay->changes)) {
        steps_.refuse();
        return true;
    }
    StepPayload payload = payload_of(*replay);
    payload.left_lines = calculation_.cancel_owned(replay->step);
    history_.commit_undo(cursor);
    if (replay->payload.has_value() || !payload.left_lines.empty())
        history_.set_payload(replay->step, payload);
    if (payload.options_before)
        steps_.apply_options(*payload.options_before);
    write(*replay, !payload.options_before.has_value());
    if (payload.options_before)
        steps_.save();
    return true;
}

// An option change done again sets its options and brings every result in
// line with them anew, as the first time (the cursor's line by the pass the
// change ran on it, which may render it otherwise than the sheet's run): its step keeps what this run
// writes, so that it can be undone again whatever the text meanwhile met.
// Any other step is done again as recorded, and a paste's lines that still
// waited when it was undone wait again.
bool UndoRedo::redo()
{
    const CursorPlace cursor = steps_.cursor();
    const std::optional<Replay> replay = history_.next_redo(cursor);
    if (!replay)
        return false;
    StepPayload payload = payload_of(*replay);
    if (payload.options_after) {
        history_.commit_redo(EditHistory::RedoneChanges::Dropped);
        steps_.apply_options(*payload.options_after);
        if (payload.pass_cursor) {
            QTextCursor place = area_.text_cursor();
            const int end = area_.document()->characterCount() - 1;
            place.setPosition(std::clamp(payload.pass_cursor->anchor, 0, end));
            place.setPosition(std::clamp(payload.pass_cursor->position, 0, end), QTextCursor::KeepAnchor);
            area_.set_text_cursor(place);
        }
        calculation_.start_results(replay->step);
        if (payload.pass_cursor)
            steps_.pass_current_line(replay->step);
        write(Replay{{}, replay->cursor, replay->step, {}}, false);
        steps_.save();
        return true;
    }
    if (!replay_applies(mirror_.all_lines(), replay->changes)) {
        steps_.refuse();
        return true;
    }
    history_.commit_redo(EditHistory::RedoneChanges::Kept);
    write(*replay, true);
    for (const SheetCalculation::LeftLines& left : payload.left_lines)
        calculation_.add_pasted_lines(left.first, left.last, replay->step);
    if (!payload.left_lines.empty()) {
        payload.left_lines.clear();
        history_.set_payload(replay->step, payload);
    }
    return true;
}

// The lines are written in one edit block. Lines the user's own step gives
// back are the user's: no work under way writes them, so the step can be
// done again. Those an option change gives back are left to the work its
// undo let go on.
void UndoRedo::write(const Replay& replay, bool by_user)
{
    QTextDocument* document = area_.document();
    {
        const QScopedValueRollback replaying(replaying_, true);
        QTextCursor batch(document);
        batch.beginEditBlock();
        for (const LinesChange& change : replay.changes) {
            const QTextBlock first = document->findBlockByNumber(change.first);
            const QTextBlock last =
                document->findBlockByNumber(change.first + static_cast<int>(change.old_lines.size()) - 1);
            if (!first.isValid() || !last.isValid())
                break;
            QTextCursor edit(document);
            if (change.old_lines.size() == change.new_lines.size()) {
                // Line by line, so that each line stays the same block and
                // keeps what the work under way knows of it: a line its
                // runs had handled before the step stays handled.
                QTextBlock block = first;
                for (const QString& line : change.new_lines) {
                    edit.setPosition(block.position());
                    edit.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
                    if (edit.selectedText() != line)
                        writer_.type(edit, line);
                    block = edit.block().next();
                }
            } else {
                edit.setPosition(first.position());
                edit.setPosition(last.position() + last.length() - 1, QTextCursor::KeepAnchor);
                writer_.type(edit, change.new_lines.join(u'\n'));
            }
            if (by_user)
                calculation_.mark_handled(change.first, static_cast<int>(change.new_lines.size()));
        }
        batch.endEditBlock();
    }
    QTextCursor cursor = area_.text_cursor();
    if (replay.cursor) {
        const int end = document->characterCount() - 1;
        cursor.setPosition(std::clamp(replay.cursor->anchor, 0, end));
        cursor.setPosition(std::clamp(replay.cursor->position, 0, end), QTextCursor::KeepAnchor);
    }
    area_.set_text_cursor(cursor);
    steps_.recolor();
}

}  // namespace quillix
