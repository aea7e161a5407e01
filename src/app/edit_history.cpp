/*
 * Keeps undo and redo as deques of steps, each a list of line changes with the cursor before and
 * after. begin_step opens a step that record fills, and the next begin_step, end_step, undo or
 * redo closes it. A step that changed nothing is dropped on closing. Changes recorded with no step
 * open join a trailing background step or start one. bytes_ counts the text of both deques, and
 * trim drops the oldest undo steps past the limits.
 */
#include "app/edit_history.h"

#include <algorithm>
#include <utility>

namespace quillix {

qint64 EditHistory::size_of(const LinesChange& change)
{
    qint64 size = 0;
    for (const QList<QString>* lines : {&change.old_lines, &change.new_lines}) {
        // Each line is counted as its characters at sizeof(QChar) bytes plus one QString object,
        // so a five-character line costs ten bytes plus sizeof(QString).
        for (const QString& line : *lines)
            size += line.size() * qint64(sizeof(QChar)) + qint64(sizeof(QString));
    }
    return size;
}

void EditHistory::begin_step(const CursorPlace& cursor, StepKind kind)
{
    close_open_step(cursor);
    Step step;
    step.before = cursor;
    step.kind = kind;
    open_ = std::move(step);
}

void EditHistory::end_step(const CursorPlace& cursor)
{
    close_open_step(cursor);
}

void EditHistory::close_open_step(const std::optional<CursorPlace>& cursor)
{
    if (!open_)
        return;
    Step step = std::move(*open_);
    open_.reset();
    if (step.changes.empty())
        return;  // an action that changed nothing is no step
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
    // The size() > 1 test keeps the newest step even when it alone exceeds MAX_BYTES.
    while (undo_.size() > 1 && (undo_.size() > std::size_t(MAX_STEPS) || bytes_ > MAX_BYTES)) {
        bytes_ -= undo_.front().bytes;
        undo_.pop_front();
    }
}

void EditHistory::record(const LinesChange& change)
{
    // Something new: what was undone can no longer be done again.
    for (const Step& step : redo_)
        bytes_ -= step.bytes;
    redo_.clear();
    const qint64 size = size_of(change);
    if (open_) {
        open_->changes.push_back(change);
        // The open step's bytes are not yet in bytes_; push adds them when the step closes.
        open_->bytes += size;
        return;
    }
    if (undo_.empty() || undo_.back().kind != StepKind::Background) {
        Step step;
        step.kind = StepKind::Background;
        undo_.push_back(std::move(step));
    }
    Step& newest = undo_.back();
    newest.changes.push_back(change);
    newest.bytes += size;
    bytes_ += size;
    trim();
}

bool EditHistory::can_undo() const
{
    return !undo_.empty() || (open_ && !open_->changes.empty());
}

std::optional<Replay> EditHistory::undo(const CursorPlace& cursor)
{
    close_open_step(cursor);
    if (undo_.empty())
        return std::nullopt;
    Step step = std::move(undo_.back());
    undo_.pop_back();
    Replay replay;
    for (auto it = step.changes.rbegin(); it != step.changes.rend(); ++it)
        replay.changes.push_back(LinesChange{it->first, it->new_lines, it->old_lines});
    replay.cursor = step.before;
    // A step still lacking an after-cursor takes the current one, so redo can put the cursor back
    // there.
    if (!step.after)
        step.after = cursor;
    redo_.push_back(std::move(step));
    return replay;
}

std::optional<Replay> EditHistory::redo(const CursorPlace& cursor)
{
    close_open_step(cursor);
    if (redo_.empty())
        return std::nullopt;
    Step step = std::move(redo_.back());
    redo_.pop_back();
    Replay replay{step.changes, step.after};
    // Redone, the step is the newest again; background work does not join it.
    step.kind = StepKind::User;
    undo_.push_back(std::move(step));
    return replay;
}

void EditHistory::clear()
{
    undo_.clear();
    redo_.clear();
    open_.reset();
    bytes_ = 0;
}

}  // namespace quillix
