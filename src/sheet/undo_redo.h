#pragma once

// Undo and redo as the user meets them: a step is taken back or done again
// whole, with the options it changed and the work it started, or not at all.

#include "store/app_options.h"
#include "sheet/edit_history.h"
#include "sheet/pass_writer.h"
#include "sheet/sheet_area.h"
#include "sheet/sheet_calculation.h"

#include <functional>
#include <optional>
#include <vector>

namespace quillix {

class TextMirror;

// What a step carries beside its text.
struct StepPayload {
    // An option change: the options that render results before and after it.
    std::optional<ResultOptions> options_before;
    std::optional<ResultOptions> options_after;
    // Where the cursor stood when the options changed: its line was passed.
    std::optional<CursorPlace> pass_cursor;
    // Pasted lines whose results still waited when the step was undone.
    std::vector<SheetCalculation::LeftLines> left_lines;
};

class UndoRedo {
public:
    struct Steps {
        // Where the cursor stands now.
        std::function<CursorPlace()> cursor;
        // The options that render results become `options`: the menu's
        // check marks, the colouring and the totals follow.
        std::function<void(const ResultOptions& options)> apply_options;
        // The pass of the line the cursor is in, as an option change runs it,
        // its changes recorded into `step`.
        std::function<void(StepId step)> pass_current_line;
        // After an option change was undone or redone, with the text as it
        // now stands: the settings file follows.
        std::function<void()> save;
        // The text was written back: it is recoloured.
        std::function<void()> recolor;
        // An undo or a redo that cannot be made.
        std::function<void()> refuse;
    };

    UndoRedo(EditHistory& history, TextMirror& mirror, SheetArea& area, PassWriter& writer,
             SheetCalculation& calculation, Steps steps);

    // Ctrl+Z and Ctrl+Y: true when there was a step to undo or redo, made or
    // refused.
    bool undo();
    bool redo();
    // True while a replay writes the text: its changes are no new step.
    [[nodiscard]] bool is_replaying() const { return replaying_; }

private:
    void write(const Replay& replay, bool by_user);

    EditHistory& history_;
    TextMirror& mirror_;
    SheetArea& area_;
    PassWriter& writer_;
    SheetCalculation& calculation_;
    Steps steps_;
    bool replaying_ = false;
};

}  // namespace quillix
