#include "sheet/sheet_calculation.h"

#include "live/line_figure.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextObject>

#include <algorithm>

namespace quillix {

namespace {

// An option change brings the lines on screen up to date at once for this
// long; a screen of heavy lines goes on in idle time.
constexpr int AT_ONCE_MS = 5;
// The share of a turn's time left that goes to writing lines; the rest is
// for what follows the writes once their edit block ends.
constexpr qint64 WRITES_SHARE_PERCENT = 65;
// A sheet of up to this many lines is walked at once as well, within the
// same budget, so that a short one has followed the change when it returns.
constexpr int SHORT_SHEET_LINES = 1000;

// The stamps a line carried before the runs that passed it since, oldest
// first: when such a run is dropped, the line is again as handled as it was
// before it, a line the user had changed still the user's.
class EarlierStamps : public QTextBlockUserData {
public:
    QList<int> stamps;
};

}  // namespace

SheetCalculation::SheetCalculation(SheetArea* area, PassWriter& writer,
                                   std::function<std::pair<int, int>()> visible_range,
                                   std::function<LinePassOptions()> options, QObject* parent)
    : QObject(parent), area_(area), writer_(writer), visible_range_(std::move(visible_range)),
      options_(std::move(options))
{
}

void SheetCalculation::set_write_listener(WriteListener listener)
{
    write_listener_ = std::move(listener);
}

// The stamp of the newest pass of the line that was not dropped; -1: none.
int SheetCalculation::stamp_of(const QTextBlock& block) const
{
    const int stamp = block.userState();
    if (!cancelled_stamps_.contains(stamp))
        return stamp;
    if (const auto* earlier = static_cast<const EarlierStamps*>(block.userData())) {
        for (auto it = earlier->stamps.rbegin(); it != earlier->stamps.rend(); ++it) {
            if (!cancelled_stamps_.contains(*it))
                return *it;
        }
    }
    return -1;
}

bool SheetCalculation::is_handled(const QTextBlock& block, const Run& run) const
{
    return stamp_of(block) >= run.stamp;
}

bool SheetCalculation::covers(const Run& run, const QTextBlock& block) const
{
    if (run.next.isNull() || block.position() < run.next.block().position())
        return false;
    return run.last.isNull() || block.position() <= run.last.block().position();
}

// A line of a paste whose run waits for an option change's run.
bool SheetCalculation::waits_for_paste(const QTextBlock& block) const
{
    return std::any_of(runs_.begin(), runs_.end(), [&](const Run& run) {
        return run.kind == RunKind::Pasted && run.held_by != 0 && covers(run, block) && !is_handled(block, run);
    });
}

std::pair<QTextBlock, QTextBlock> SheetCalculation::visible_blocks() const
{
    const auto [first, last] = visible_range_();
    QTextDocument* document = area_->document();
    return {document->findBlock(first), document->findBlock(last)};
}

void SheetCalculation::bring_up_to_date(Run& run, const QTextBlock& block, const RunWrite& write,
                                        const LinePassOptions& options)
{
    if (is_handled(block, run))
        return;
    const QString line = block.text();
    // A pasted line without a sum to calculate is left as pasted; under an
    // option change its results follow the options all the same.
    if ((run.kind == RunKind::Pasted || waits_for_paste(block)) && is_calculated_when_pasted(line)) {
        if (const auto pass = changing_line_pass(line, static_cast<int>(line.size()), options))
            write(run, block, line, pass->line, pass->cursor);
    } else if (run.kind == RunKind::Results && holds_written_result(line)) {
        if (const auto pass = changing_line_pass(line, static_cast<int>(line.indexOf(u'=')) + 1, options))
            write(run, block, line, pass->line, -1);
    }
    QTextBlock stamped(block);
    if (const int earlier = stamp_of(block); earlier >= 0) {
        auto* kept = static_cast<EarlierStamps*>(stamped.userData());
        if (!kept) {
            kept = new EarlierStamps;
            stamped.setUserData(kept);
        }
        kept->stamps.append(earlier);
    }
    stamped.setUserState(run.stamp);
}

void SheetCalculation::write_batch(
    const std::function<void(const RunWrite& write, const LinePassOptions& options)>& body)
{
    struct Written {
        LinesChange change;
        std::optional<StepId> owner;
    };
    std::vector<Written> written;
    LinePassOptions options = options_();
    options.auto_copy_result = false;
    writing_ = true;
    writer_.write_lines([&](const PassWriter::LineWrite& line_write) {
        const RunWrite write = [&](const Run& run, const QTextBlock& block, const QString& old_line,
                                   const QString& line, int pass_cursor) {
            // No run changes the number of lines, so the numbers hold for
            // the whole edit block.
            const int number = block.blockNumber();
            line_write(block, old_line, line, pass_cursor);
            if (!written.empty() && written.back().owner == run.owner &&
                written.back().change.first + static_cast<int>(written.back().change.new_lines.size()) == number) {
                written.back().change.old_lines.append(old_line);
                written.back().change.new_lines.append(line);
            } else {
                written.push_back({LinesChange{number, {old_line}, {line}}, run.owner});
            }
        };
        body(write, options);
    });
    writing_ = false;
    if (!write_listener_)
        return;
    for (auto from = written.begin(); from != written.end();) {
        auto to = std::find_if(from, written.end(), [&](const Written& w) { return w.owner != from->owner; });
        std::vector<LinesChange> changes;
        for (auto it = from; it != to; ++it)
            changes.push_back(std::move(it->change));
        write_listener_(changes, from->owner);
        from = to;
    }
}

void SheetCalculation::visible_lines_of(Run& run, const RunWrite& write, const LinePassOptions& options,
                                        const QDeadlineTimer& deadline)
{
    const auto [first, last] = visible_blocks();
    for (QTextBlock block = first; block.isValid() && !deadline.hasExpired(); block = block.next()) {
        if (covers(run, block))
            bring_up_to_date(run, block, write, options);
        if (block == last)
            break;
    }
}

// One line at least, however long it takes, so every turn gets on.
void SheetCalculation::walk(Run& run, const QDeadlineTimer& deadline, const RunWrite& write,
                            const LinePassOptions& options)
{
    QTextBlock block = run.next.block();
    do {
        bring_up_to_date(run, block, write, options);
        const bool at_last = !run.last.isNull() && block.position() >= run.last.block().position();
        block = block.next();
        if (at_last || !block.isValid()) {
            run.next = QTextCursor();
            return;
        }
    } while (!deadline.hasExpired());
    run.next.setPosition(block.position());
}

void SheetCalculation::add_paste(int first, int last, std::optional<StepId> owner)
{
    QTextDocument* document = area_->document();
    const int end = document->characterCount() - 1;
    first = std::clamp(first, 0, end);
    last = std::clamp(last, first, end);
    Run run;
    run.kind = RunKind::Pasted;
    run.owner = owner;
    run.stamp = ++newest_stamp_;
    // Cursors follow the edits: a pass may shorten a line (a stale result
    // recomputed), and a position taken now would then be past the end.
    run.next = QTextCursor(document);
    run.next.setPosition(document->findBlock(first).position());
    run.last = QTextCursor(document);
    run.last.setPosition(last);
    run.lines = document->findBlock(last).blockNumber() - document->findBlock(first).blockNumber() + 1;
    runs_.push_back(run);
    // The pasted lines on screen are calculated at once; the walk finds them
    // done later.
    write_batch([&](const RunWrite& write, const LinePassOptions& options) {
        visible_lines_of(runs_.back(), write, options);
    });
    emit work_waiting();
}

void SheetCalculation::add_pasted_lines(int first, int last, std::optional<StepId> owner)
{
    QTextDocument* document = area_->document();
    const QTextBlock first_block = document->findBlockByNumber(first);
    const QTextBlock last_block = document->findBlockByNumber(last);
    if (!first_block.isValid() || !last_block.isValid())
        return;
    add_paste(first_block.position(), last_block.position(), owner);
}

void SheetCalculation::start_results(std::optional<StepId> owner)
{
    QTextDocument* document = area_->document();
    Run run;
    run.kind = RunKind::Results;
    run.owner = owner;
    run.stamp = ++newest_stamp_;
    run.next = QTextCursor(document);
    run.lines = document->blockCount();
    for (Run& older : runs_) {
        if (runs_on(older))
            older.held_by = run.stamp;
    }
    runs_.push_back(run);
    note_results_run();
    // The lines on screen at once; on a long sheet the walk over the rest
    // waits for idle time, as the lines it would write within the same
    // budget (and what the document, the copy of its text and the history
    // then do for each) would hold up the event of the change.
    const QDeadlineTimer at_once(AT_ONCE_MS, Qt::PreciseTimer);
    const bool short_sheet = document->blockCount() <= SHORT_SHEET_LINES;
    write_batch([&](const RunWrite& write, const LinePassOptions& options) {
        visible_lines_of(runs_.back(), write, options, at_once);
        if (short_sheet && !at_once.hasExpired())
            walk(runs_.back(), at_once, write, options);
    });
    remove_finished();
    if (!is_done())
        emit work_waiting();
}

void SheetCalculation::mark_handled(int first, int count)
{
    if (runs_.empty())
        return;
    const int stamp = ++newest_stamp_;
    QTextBlock block = area_->document()->findBlockByNumber(first);
    for (int i = 0; i < count && block.isValid(); ++i, block = block.next()) {
        // The user's mark is newer than any run's and is never dropped.
        block.setUserData(nullptr);
        block.setUserState(stamp);
    }
}

void SheetCalculation::mark_handled(QTextBlock block)
{
    if (runs_.empty())
        return;
    block.setUserData(nullptr);
    block.setUserState(++newest_stamp_);
}

std::vector<SheetCalculation::LeftLines> SheetCalculation::cancel_owned(StepId owner)
{
    std::vector<LeftLines> left;
    for (auto it = runs_.begin(); it != runs_.end();) {
        if (it->owner != owner) {
            ++it;
            continue;
        }
        if (it->kind == RunKind::Pasted && !it->next.isNull())
            left.push_back({it->next.blockNumber(), it->last.blockNumber()});
        if (it->kind == RunKind::Results) {
            for (Run& held : runs_) {
                if (held.held_by == it->stamp)
                    held.held_by = 0;
            }
        }
        cancelled_stamps_.insert(it->stamp);
        it = runs_.erase(it);
    }
    note_results_run();
    if (!is_done())
        emit work_waiting();
    return left;
}

void SheetCalculation::cancel()
{
    for (const Run& run : runs_)
        cancelled_stamps_.insert(run.stamp);
    runs_.clear();
    note_results_run();
}

void SheetCalculation::note_results_run()
{
    const bool running = has_results_run();
    if (running == results_running_)
        return;
    results_running_ = running;
    emit results_run_changed(running);
}

bool SheetCalculation::is_done() const
{
    return std::none_of(runs_.begin(), runs_.end(), [](const Run& run) { return runs_on(run); });
}

bool SheetCalculation::has_results_run() const
{
    return std::any_of(runs_.begin(), runs_.end(),
                       [](const Run& run) { return run.kind == RunKind::Results && runs_on(run); });
}

bool SheetCalculation::has_pending_in(int first, int last) const
{
    return std::any_of(runs_.begin(), runs_.end(), [&](const Run& run) {
        if (!runs_on(run))
            return false;
        const int from = run.next.blockNumber();
        const int to = run.last.isNull() ? area_->document()->blockCount() - 1 : run.last.blockNumber();
        return from <= last && to >= first;
    });
}

std::pair<qint64, qint64> SheetCalculation::progress() const
{
    qint64 done = 0;
    qint64 total = 0;
    for (const Run& run : runs_) {
        if (!runs_on(run))
            continue;
        const int from = run.next.blockNumber();
        const int to = run.last.isNull() ? area_->document()->blockCount() - 1 : run.last.blockNumber();
        total += run.lines;
        done += std::max<qint64>(0, run.lines - std::max(0, to - from + 1));
    }
    return {done, total};
}

int SheetCalculation::settle_lines(int from, int last, const QDeadlineTimer& deadline)
{
    QTextBlock block = area_->document()->findBlockByNumber(from);
    if (is_done() || !block.isValid())
        return last + 1;
    int line = from;
    write_batch([&](const RunWrite& write, const LinePassOptions& options) {
        do {
            for (Run& run : runs_) {
                if (runs_on(run) && covers(run, block))
                    bring_up_to_date(run, block, write, options);
            }
            block = block.next();
            ++line;
        } while (line <= last && block.isValid() && !deadline.hasExpired());
    });
    return block.isValid() ? line : last + 1;
}

IdlePriority SheetCalculation::priority() const
{
    const auto [first, last] = visible_blocks();
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        for (const Run& run : runs_) {
            if (runs_on(run) && covers(run, block) && !is_handled(block, run))
                return IdlePriority::VisibleResults;
        }
        if (block == last)
            break;
    }
    return IdlePriority::Results;
}

// The lines on screen first: the user may have scrolled to lines that still
// wait. Then the walks, the oldest run first: pastes go in the order they
// came, and an option change's run, older than any run that goes on beside
// it, before the pastes made since.
void SheetCalculation::run_until(const QDeadlineTimer& deadline)
{
    // The document lays the written lines out, and the copy of its text,
    // the totals and the history follow them, only once the writes' edit
    // block has ended, which takes a third to two thirds as long again as
    // the writes: they stop in time to leave it its share of the budget.
    QDeadlineTimer writes_deadline = deadline;
    if (!deadline.isForever())
        writes_deadline.setPreciseRemainingTime(0, deadline.remainingTimeNSecs() * WRITES_SHARE_PERCENT / 100,
                                                Qt::PreciseTimer);
    write_batch([&](const RunWrite& write, const LinePassOptions& options) {
        for (Run& run : runs_) {
            if (runs_on(run))
                visible_lines_of(run, write, options, writes_deadline);
        }
        for (Run& run : runs_) {
            if (writes_deadline.hasExpired())
                break;
            if (runs_on(run))
                walk(run, writes_deadline, write, options);
        }
    });
    remove_finished();
}

// A finished paste's run goes. A finished option change's run has brought
// up to date every line of the runs it held up, which have nothing left to
// do; it stays, with them, while it holds any, as undoing the change takes
// its writes back and lets them go on.
void SheetCalculation::remove_finished()
{
    std::erase_if(runs_, [&](const Run& run) {
        if (!run.next.isNull() || run.held_by != 0)
            return false;
        return run.kind == RunKind::Pasted ||
            std::none_of(runs_.begin(), runs_.end(), [&](const Run& held) { return held.held_by == run.stamp; });
    });
    note_results_run();
}

}  // namespace quillix
