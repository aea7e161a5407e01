#pragma once

// The undo and redo history of the text: steps of line changes, each a
// user's action with everything it caused (a key and the pass it ran, a
// paste and the results its lines get in idle time, a clear, an option
// change and the sheet's recalculation). Colours are no steps: only changes
// of the text are kept.

#include "sheet/text_mirror.h"

#include <QtGlobal>

#include <any>
#include <deque>
#include <optional>
#include <vector>

namespace quillix {

// Where the text area's cursor stood: its anchor and its position.
struct CursorPlace {
    int anchor = 0;
    int position = 0;
};

// A step of the history, as begin_step names it; later steps get larger ids.
enum class StepId : quint64 {};

// What undoing or redoing a step does: `changes` to make, in order, each
// putting its `new_lines` where its `old_lines` stand in the document, then
// the cursor put at `cursor` when the step knows where it stood. `payload` is
// what the owner of the history gave the step beside its text.
struct Replay {
    std::vector<LinesChange> changes;
    std::optional<CursorPlace> cursor;
    StepId step{};
    std::any payload;
};

// True when `lines` read, at every change of `changes` made in order, as
// that change's `old_lines` say: only then can the replay be made whole.
[[nodiscard]] bool replay_applies(QList<QString> lines, const std::vector<LinesChange>& changes);

class EditHistory {
public:
    // The history keeps at most this many steps and about this many bytes of
    // text; the oldest steps go first, the newest always stays.
    static constexpr int MAX_STEPS = 1000;
    static constexpr qint64 MAX_BYTES = 64LL * 1024 * 1024;

    // A step begins, with the cursor where it stands; the step before ends.
    StepId begin_step(const CursorPlace& cursor);
    // The step under way, if one is.
    [[nodiscard]] std::optional<StepId> open_step() const;

    // A change the user made: part of the step under way, else the first of
    // a step of its own. What was undone can no longer be redone.
    void record(const LinesChange& change);
    // A change made in idle time by work that step `owner` started, in the
    // lines as they stand now. It becomes part of that step, taken back to
    // the lines as they stood when the step ended through the changes of the
    // newer steps; only a change that meets a line a newer step changed, or
    // whose owner is gone, goes to the newest step instead, so that nothing
    // is lost and every replay still finds its lines. Nothing is undone by
    // it: the redo list stays.
    void record(const LinesChange& change, StepId owner);

    // What the history's owner keeps with `step` beside its text (the
    // options an option change set, work to take up again), given back with
    // each replay of the step. A step that carries one is a step even
    // without a change of the text.
    void set_payload(StepId step, std::any payload);

    // The newest step to be taken back, with the cursor put where it stood
    // before, or the step undone last, to be done again; nullopt when there
    // is none. `cursor` is where the cursor stands now, which ends a step
    // under way. Nothing moves until the replay is committed, so that one
    // that cannot be made leaves the history as it was.
    [[nodiscard]] std::optional<Replay> next_undo(const CursorPlace& cursor);
    void commit_undo(const CursorPlace& cursor);
    [[nodiscard]] std::optional<Replay> next_redo(const CursorPlace& cursor);
    // Whether a redone step keeps the changes it recorded, or is done again
    // by work that records its changes anew.
    enum class RedoneChanges { Kept, Dropped };
    void commit_redo(RedoneChanges changes = RedoneChanges::Kept);

    [[nodiscard]] int steps() const { return static_cast<int>(undo_.size()); }
    // Steps an undo can take back, the one under way included once it
    // changed something.
    [[nodiscard]] int steps_to_undo() const;
    void clear();

private:
    struct Step {
        StepId id{};
        std::vector<LinesChange> changes;
        std::optional<CursorPlace> before;
        std::optional<CursorPlace> after;
        std::any payload;
        qint64 bytes = 0;
    };

    void close_open_step(const std::optional<CursorPlace>& cursor);
    void drop_redo();
    void push(Step step);
    void add_change(Step& step, const LinesChange& change);
    [[nodiscard]] Step* newest();
    void trim();
    [[nodiscard]] static qint64 size_of(const LinesChange& change);

    std::deque<Step> undo_;
    std::deque<Step> redo_;
    // The step under way, between begin_step and its end.
    std::optional<Step> open_;
    qint64 bytes_ = 0;
    quint64 last_id_ = 0;
};

}  // namespace quillix
