#pragma once

// The undo and redo history of the text: steps of line changes, each a
// user's action with everything it caused (a key and the pass it ran, a
// paste, a clear, an option's recalculation of the sheet). Colours are no
// steps: only changes of the text are kept.

#include "app/text_mirror.h"

#include <QtGlobal>

#include <deque>
#include <optional>
#include <vector>

namespace quillix {

// Where the text area's cursor stood: its anchor and its position.
struct CursorPlace {
    int anchor = 0;
    int position = 0;
};

// What undoing or redoing a step does: `changes` to make, in order, each
// putting its `new_lines` where its `old_lines` stand in the document, then
// the cursor put at `cursor` when the step knows where it stood.
struct Replay {
    std::vector<LinesChange> changes;
    std::optional<CursorPlace> cursor;
};

class EditHistory {
public:
    // The history keeps at most this many steps and about this many bytes of
    // text; the oldest steps go first, the newest always stays.
    static constexpr int MAX_STEPS = 1000;
    static constexpr qint64 MAX_BYTES = 64LL * 1024 * 1024;

    enum class StepKind {
        User,  // a user's action, ended by the next one
        Background,  // work that goes on in idle time: later changes of it join the step while it is the newest
    };

    // A step begins, with the cursor where it stands; the step before ends.
    void begin_step(const CursorPlace& cursor, StepKind kind = StepKind::User);
    // The step under way ends, with the cursor where it now stands.
    void end_step(const CursorPlace& cursor);

    // A change of the text, part of the step under way; outside one, part of
    // the newest step when that is background work, else of a new one.
    void record(const LinesChange& change);

    // The newest step, to be taken back (cursor put where it stood before),
    // and the step undone last, to be done again; nullopt when there is none.
    // `cursor` is where the cursor stands now, which ends a step under way.
    [[nodiscard]] std::optional<Replay> undo(const CursorPlace& cursor);
    [[nodiscard]] std::optional<Replay> redo(const CursorPlace& cursor);

    [[nodiscard]] bool can_undo() const;
    [[nodiscard]] bool can_redo() const { return !redo_.empty(); }
    [[nodiscard]] int steps() const { return static_cast<int>(undo_.size()); }
    // The text the history holds, in bytes.
    [[nodiscard]] qint64 bytes() const { return bytes_; }

    void clear();

private:
    struct Step {
        std::vector<LinesChange> changes;
        std::optional<CursorPlace> before;
        std::optional<CursorPlace> after;
        StepKind kind = StepKind::User;
        qint64 bytes = 0;
    };

    void close_open_step(const std::optional<CursorPlace>& cursor);
    void push(Step step);
    void trim();
    [[nodiscard]] static qint64 size_of(const LinesChange& change);

    std::deque<Step> undo_;
    std::deque<Step> redo_;
    // The step under way, between begin_step and its end.
    std::optional<Step> open_;
    qint64 bytes_ = 0;
};

}  // namespace quillix
