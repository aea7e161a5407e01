#pragma once

// The history of the sheet as the user meets it: every action that changes
// the text begins a step, work started by a step records into it, and undo
// and redo take steps back or do them again (UndoRedo is the engine).
// Clearing the text is one step, so a stray click costs nothing.

#include "sheet/edit_history.h"
#include "window/input_controller.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quillix {

class PassWriter;
class SheetArea;
class SheetCalculation;
class TextMirror;
class UndoRedo;
struct LinesChange;
struct ResultOptions;

class HistoryController {
public:
    struct Steps {
        // The text read at start goes in before any step begins.
        std::function<void()> restore_pending_text;
        // The options that render results become these (an undo or redo of
        // an option change).
        std::function<void(const ResultOptions& options)> apply_options;
        // A pass over the cursor's line.
        std::function<void(PassClipboard clipboard)> pass_current_line;
        std::function<void()> save;
        std::function<void()> recolor;
        // An undo or a redo that cannot be made.
        std::function<void()> refuse;
    };

    HistoryController(SheetArea& area, TextMirror& mirror, SheetCalculation& calculation, PassWriter& writer,
                      Steps steps);
    ~HistoryController();

    StepId begin_step();
    // The step the action under way began; one begins when none is open.
    StepId step_of_the_action();
    [[nodiscard]] CursorPlace cursor_place() const;

    // A change of the text, as the mirror reports it.
    void record(const LinesChange& change);
    // Lines written by the work of idle time for `owner`; work that belongs
    // to no step (a recalculation taken up at start) is no step either.
    void record_work(const std::vector<LinesChange>& changes, std::optional<StepId> owner);
    // Step `step` changed the options that render results.
    void record_option_change(StepId step, const ResultOptions& before, const ResultOptions& after);

    bool undo();
    bool redo();
    void clear_all();
    // Deletes the whole text, as one step of the history: a stray triple
    // click must not cost a day's figures.
    void clear_text();

    // Runs `change`, which is no step of the history (the last text put
    // back at start).
    void outside_history(const std::function<void()>& change);
    // Keeps no history from now on.
    void stop() { paused_ = true; }

    [[nodiscard]] EditHistory& history() { return history_; }
    [[nodiscard]] const EditHistory& history() const { return history_; }

private:
    SheetArea& area_;
    SheetCalculation& calculation_;
    PassWriter& writer_;
    Steps steps_;
    EditHistory history_;
    std::unique_ptr<UndoRedo> undo_redo_;
    // Set while a change of the text is no step of the history.
    bool paused_ = false;
    // The step a redone option change's pass of the cursor's line writes for.
    std::optional<StepId> pass_owner_;
};

}  // namespace quillix
