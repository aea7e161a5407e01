/*
 * Keeps undo and redo as two deques of steps. Each step holds line changes, the cursor before and
 * after, and an optional payload. A step stays open from begin_step, or from a first record, until
 * close_open_step, which undo, redo and each new begin call first; an open step with no change and
 * no payload is dropped. Undo and redo work in two phases: next_undo and next_redo build a Replay
 * without moving anything, and commit_undo and commit_redo then move the step between the deques.
 * bytes_ sums the estimated size of pushed steps only.
 */
#include "sheet/edit_history.h"

#include <algorithm>
#include <utility>

namespace quillix {

namespace {

// Takes lines `first` to `first + count - 1`, as they stand after `newer`,
// back to where they stood before it; false when `newer` changed one of them.
bool map_back(int& first, int count, const LinesChange& newer)
{
    const int old_count = static_cast<int>(newer.old_lines.size());
    const int new_count = static_cast<int>(newer.new_lines.size());
    if (first + count <= newer.first)
        return true;
    if (first >= newer.first + new_count) {
        first -= new_count - old_count;
        return true;
    }
    return false;
}

}  // namespace

// lines is taken by value, so the checks run on a copy, and each change is checked against the
// lines as the earlier changes left them.
bool replay_applies(QList<QString> lines, const std::vector<LinesChange>& changes)
{
    for (const LinesChange& change : changes) {
        const qsizetype old_count = change.old_lines.size();
        if (change.first < 0 || change.first + old_count > lines.size())
            return false;
        if (!std::equal(change.old_lines.begin(), change.old_lines.end(), lines.begin() + change.first))
            return false;
        // New lines overwrite the shared part in place, then surplus old lines are removed, or
        // empty slots are inserted and filled. For example, 3 old lines and 1 new line give one
        // copy and two removals.
        const qsizetype kept = std::min(old_count, change.new_lines.size());
        std::copy(change.new_lines.begin(), change.new_lines.begin() + kept, lines.begin() + change.first);
        if (old_count > kept)
            lines.remove(change.first + kept, old_count - kept);
        else if (change.new_lines.size() > kept)
            lines.insert(change.first + kept, change.new_lines.size() - kept, QString());
        std::copy(change.new_lines.begin() + kept, change.new_lines.end(), lines.begin() + change.first + kept);
    }
    return true;
}

qint64 EditHistory::size_of(const LinesChange& change)
{
    // The estimate is two bytes per character plus one QString object for each old and new line.
    qint64 size = 0;
    for (const QList<QString>* lines : {&change.old_lines, &change.new_lines}) {
        for (const QString& line : *lines)
            size += line.size() * qint64(sizeof(QChar)) + qint64(sizeof(QString));
    }
    return size;
}

StepId EditHistory::begin_step(const CursorPlace& cursor)
{
    // Closing with this cursor makes it the previous step's after.
    close_open_step(cursor);
    Step step;
    step.id = StepId{++last_id_};
    step.before = cursor;
    open_ = std::move(step);
    return open_->id;
}

std::optional<StepId> EditHistory::open_step() const
{
    return open_ ? std::optional(open_->id) : std::nullopt;
}

void EditHistory::close_open_step(const std::optional<CursorPlace>& cursor)
{
    if (!open_)
        return;
    Step step = std::move(*open_);
    open_.reset();
    // An action that changed nothing is no step: an arrow key, a click.
    if (step.changes.empty() && !step.payload.has_value())
        return;
    if (cursor)
        step.after = cursor;
    push(std::move(step));
}

void EditHistory::push(Step step)
{
    bytes_ += step.bytes;
    undo_.push_back(std::move(step));
    trim();
}

void EditHistory::trim()
{
    // Because size() must stay above 1, the newest step survives even when it alone passes
    // MAX_BYTES.
    while (undo_.size() > 1 && (undo_.size() > std::size_t(MAX_STEPS) || bytes_ > MAX_BYTES)) {
        bytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
}

// The open step's bytes count once it is pushed; a pushed step's at once.
void EditHistory::add_change(Step& step, const LinesChange& change)
{
    const qint64 size = size_of(change);
    step.changes.push_back(change);
    step.bytes += size;
    // The open step is not in bytes_ yet, since push adds its whole total when it closes; counting
    // it here as well would count it twice.
    if (!open_ || &step != &*open_)
        bytes_ += size;
}

EditHistory::Step* EditHistory::newest()
{
    if (open_)
        return &*open_;
    return undo_.empty() ? nullptr : &undo_.back();
}

// Something new: what was undone can no longer be done again.
void EditHistory::drop_redo()
{
    for (const Step& step : redo_)
        bytes_ -= step.bytes;
    redo_.clear();
}

void EditHistory::record(const LinesChange& change)
{
    drop_redo();
    // A change outside any action (a drop, which the text area handles on
    // its own) opens a step of its own that what follows it joins.
    if (!open_) {
        Step step;
        step.id = StepId{++last_id_};
        open_ = std::move(step);
    }
    add_change(*open_, change);
}

void EditHistory::record(const LinesChange& change, StepId owner)
{
    // Walks from the newest step back, collecting every step newer than the owner. An owner that
    // is not found leaves owner_step null.
    Step* owner_step = nullptr;
    std::vector<const Step*> newer;
    if (open_ && open_->id == owner) {
        owner_step = &*open_;
    } else {
        if (open_)
            newer.push_back(&*open_);
        for (auto it = undo_.rbegin(); it != undo_.rend(); ++it) {
            if (it->id == owner) {
                owner_step = &*it;
                break;
            }
            newer.push_back(&*it);
        }
    }

    LinesChange mapped = change;
    // Only a change that keeps the line count is mapped back, since its old and new lines then
    // span the same range.
    const int count = static_cast<int>(std::max(change.old_lines.size(), change.new_lines.size()));
    bool fits = owner_step && change.old_lines.size() == change.new_lines.size();
    // Newer steps are taken newest first, and each step's changes last first, which reverses the
    // order in which they were made.
    for (auto step = newer.begin(); fits && step != newer.end(); ++step) {
        for (auto it = (*step)->changes.rbegin(); fits && it != (*step)->changes.rend(); ++it)
            fits = map_back(mapped.first, count, *it);
    }
    // When nothing can take the change and no step exists, the change becomes a pushed step of its
    // own. The redo list is kept in every case.
    if (fits) {
        add_change(*owner_step, mapped);
    } else if (Step* target = newest()) {
        // The newest step ends with the lines as they stand now.
        add_change(*target, change);
    } else {
        Step step;
        step.id = StepId{++last_id_};
        step.changes.push_back(change);
        step.bytes = size_of(change);
        push(std::move(step));
        return;
    }
    // Adding to a pushed step raises bytes_, so the limits are checked again.
    trim();
}

void EditHistory::set_payload(StepId step, std::any payload)
{
    // The step under way is the user's new action even when its text is
    // the same (an option change no result follows): it too ends the redo.
    if (open_ && open_->id == step) {
        open_->payload = std::move(payload);
        drop_redo();
        return;
    }
    // A pushed step takes the payload and the redo list stays; an unknown id is ignored.
    for (std::deque<Step>* steps : {&undo_, &redo_}) {
        for (Step& kept : *steps) {
            if (kept.id == step) {
                kept.payload = std::move(payload);
                return;
            }
        }
    }
}

int EditHistory::steps_to_undo() const
{
    // The open step counts by the same test close_open_step uses to keep it.
    const bool open_counts = open_ && (!open_->changes.empty() || open_->payload.has_value());
    return steps() + (open_counts ? 1 : 0);
}

std::optional<Replay> EditHistory::next_undo(const CursorPlace& cursor)
{
    close_open_step(cursor);
    if (undo_.empty())
        return std::nullopt;
    const Step& step = undo_.back();
    Replay replay;
    replay.changes.reserve(step.changes.size());
    // Undo reverses both the order of the changes and each change, swapping old and new lines: A
    // then B replays as B' then A'.
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
        replay.changes.push_back(LinesChange{it->first, it->new_lines, it->old_lines});
    replay.cursor = step.before;
    replay.step = step.id;
    replay.payload = step.payload;
    return replay;
}

void EditHistory::commit_undo(const CursorPlace& cursor)
{
    close_open_step(cursor);
    if (undo_.empty())
        return;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    // The cursor at undo time serves for redo only when the step has no after yet.
    if (!step.after)
        step.after = cursor;
    redo_.push_back(std::move(step));
}

std::optional<Replay> EditHistory::next_redo(const CursorPlace& cursor)
{
    close_open_step(cursor);
    if (redo_.empty())
        return std::nullopt;
    const Step& step = redo_.back();
    // Redo replays the changes in recorded order and puts the cursor at after.
    return Replay{step.changes, step.after, step.id, step.payload};
}

void EditHistory::commit_redo(RedoneChanges changes)
{
    if (redo_.empty())
        return;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    // With Dropped, the work that redoes the step records its changes anew, so the old ones and
    // their bytes go.
    if (changes == RedoneChanges::Dropped) {
        bytes_ -= step.bytes;
        step.bytes = 0;
        step.changes.clear();
    }
    undo_.push_back(std::move(step));
}

void EditHistory::clear()
{
    // last_id_ is not reset, so ids keep growing after a clear.
    undo_.clear();
    redo_.clear();
    open_.reset();
    bytes_ = 0;
}

}  // namespace quillix
