#include "window/history_controller.h"

#include "sheet/pass_writer.h"
#include "sheet/sheet_calculation.h"
#include "sheet/text_mirror.h"
#include "sheet/undo_redo.h"

#include <QScopedValueRollback>
#include <QTextCursor>

namespace quillix {

HistoryController::HistoryController(SheetArea& area, TextMirror& mirror, SheetCalculation& calculation,
                                     PassWriter& writer, Steps steps)
    : area_(area), calculation_(calculation), writer_(writer), steps_(std::move(steps))
{
    undo_redo_ = std::make_unique<UndoRedo>(
        history_, mirror, area, writer, calculation,
        UndoRedo::Steps{[this] { return cursor_place(); },
                        [this](const ResultOptions& options) { steps_.apply_options(options); },
                        [this](StepId step) {
                            const QScopedValueRollback owner(pass_owner_, std::optional(step));
                            steps_.pass_current_line(PassClipboard::Leave);
                        },
                        [this] { steps_.save(); }, [this] { steps_.recolor(); }, [this] { steps_.refuse(); }});
}

HistoryController::~HistoryController() = default;

CursorPlace HistoryController::cursor_place() const
{
    const QTextCursor cursor = area_.text_cursor();
    return CursorPlace{cursor.anchor(), cursor.position()};
}

// Every change of the text begins a step, so the text read at start goes
// back in here if the timer has not put it back yet: keys typed in the first
// moments then go behind it, as if typed after it, rather than in front of
// the place it comes back to. Holding the keys back would do the same; this
// needs no queue of events, and the history and the recovery file can only
// ever start from the text that came back, never replace it unseen.
StepId HistoryController::begin_step()
{
    steps_.restore_pending_text();
    return history_.begin_step(cursor_place());
}

StepId HistoryController::step_of_the_action()
{
    const std::optional<StepId> open = history_.open_step();
    return open ? *open : begin_step();
}

void HistoryController::record(const LinesChange& change)
{
    // The work of idle time records its own lines, each for the step that
    // started it; an undo or a redo is no new step.
    if (pass_owner_) {
        history_.record(change, *pass_owner_);
        return;
    }
    if (paused_ || undo_redo_->is_replaying() || calculation_.is_writing())
        return;
    history_.record(change);
    calculation_.mark_handled(change.first, static_cast<int>(change.new_lines.size()));
}

void HistoryController::record_work(const std::vector<LinesChange>& changes, std::optional<StepId> owner)
{
    if (!owner)
        return;
    for (const LinesChange& change : changes)
        history_.record(change, *owner);
}

void HistoryController::record_option_change(StepId step, const ResultOptions& before, const ResultOptions& after)
{
    if (after != before)
        history_.set_payload(step, StepPayload{before, after, cursor_place(), {}});
}

bool HistoryController::undo()
{
    return undo_redo_->undo();
}

bool HistoryController::redo()
{
    return undo_redo_->redo();
}

void HistoryController::clear_all()
{
    begin_step();
    clear_text();
}

void HistoryController::clear_text()
{
    writer_.clear();
}

void HistoryController::outside_history(const std::function<void()>& change)
{
    const QScopedValueRollback paused(paused_, true);
    change();
}

}  // namespace quillix
