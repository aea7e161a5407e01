#include "sheet/sheet_totals.h"


#include <algorithm>

namespace quillix {

namespace {

// Lines a run holds; a run that grows past twice this is split. A range of
// whole runs adds up from their totals, so a selection of 100,000 lines
// costs a few hundred additions and two partial runs.
constexpr std::size_t RUN_LINES = 512;

}  // namespace

SheetTotals::SheetTotals(QObject* parent) : QObject(parent) { }

// The run holding `line`, and the line's place in it; a line one past the
// end is placed behind the last run's last line.
std::pair<std::size_t, std::size_t> SheetTotals::locate(int line) const
{
    std::size_t offset = static_cast<std::size_t>(std::max(line, 0));
    for (std::size_t run = 0; run < runs_.size(); ++run) {
        if (offset < runs_[run].entries.size() || run + 1 == runs_.size())
            return {run, offset};
        offset -= runs_[run].entries.size();
    }
    return {0, 0};
}

// Takes what `entry` added to its run's totals back out, or its wait.
void SheetTotals::forget(Run& run, Entry& entry)
{
    if (entry.judged) {
        run.totals.remove(entry.text, entry.figure);
        all_.remove(entry.text, entry.figure);
        entry.judged = false;
    } else {
        --run.unjudged;
        --unjudged_;
    }
}

void SheetTotals::judge(Run& run, Entry& entry, WorkAllowance& allowance)
{
    entry.figure = line_figure(entry.text, format_, allowance);
    run.totals.add(entry.text, entry.figure);
    all_.add(entry.text, entry.figure);
    entry.judged = true;
    --run.unjudged;
    --unjudged_;
}

void SheetTotals::follow(const LinesChange& change)
{
    const int old_count = static_cast<int>(change.old_lines.size());
    const int new_count = static_cast<int>(change.new_lines.size());
    const int first = std::clamp(change.first, 0, line_count_);
    const int removed = std::min(old_count, line_count_ - first);
    const int kept = std::min(removed, new_count);

    // Lines that stay take their new text and wait to be judged: a key typed
    // on a line moves no other.
    if (kept > 0) {
        auto [run, offset] = locate(first);
        for (int i = 0; i < kept; ++i, ++offset) {
            while (offset >= runs_[run].entries.size()) {
                offset -= runs_[run].entries.size();
                ++run;
            }
            Run& target = runs_[run];
            Entry& entry = target.entries[offset];
            forget(target, entry);
            entry.text = change.new_lines[i];
            ++target.unjudged;
            ++unjudged_;
        }
    }
    for (int left = removed - kept; left > 0;) {
        const auto [run, offset] = locate(first + kept);
        Run& target = runs_[run];
        const std::size_t taken = std::min<std::size_t>(static_cast<std::size_t>(left), target.entries.size() - offset);
        for (std::size_t i = offset; i < offset + taken; ++i)
            forget(target, target.entries[i]);
        target.entries.erase(target.entries.begin() + static_cast<std::ptrdiff_t>(offset),
                             target.entries.begin() + static_cast<std::ptrdiff_t>(offset + taken));
        if (target.entries.empty())
            runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(run));
        left -= static_cast<int>(taken);
    }
    if (new_count > kept) {
        if (runs_.empty())
            runs_.emplace_back();
        const auto [run, offset] = locate(first + kept);
        Run& target = runs_[run];
        std::vector<Entry> added(static_cast<std::size_t>(new_count - kept));
        for (std::size_t i = 0; i < added.size(); ++i)
            added[i].text = change.new_lines[kept + static_cast<qsizetype>(i)];
        target.entries.insert(target.entries.begin() + static_cast<std::ptrdiff_t>(offset),
                              std::make_move_iterator(added.begin()), std::make_move_iterator(added.end()));
        target.unjudged += new_count - kept;
        unjudged_ += new_count - kept;
        if (target.entries.size() > 2 * RUN_LINES) {
            // Split into runs of RUN_LINES; all of the old run's lines are
            // judged again, which a paste of this size needs anyway.
            std::vector<Entry> whole = std::move(target.entries);
            unjudged_ -= target.unjudged;
            all_ -= target.totals;
            runs_.erase(runs_.begin() + static_cast<std::ptrdiff_t>(run));
            std::vector<Run> pieces;
            for (std::size_t start = 0; start < whole.size(); start += RUN_LINES) {
                Run piece;
                const std::size_t end = std::min(whole.size(), start + RUN_LINES);
                piece.entries.reserve(end - start);
                for (std::size_t i = start; i < end; ++i) {
                    whole[i].judged = false;
                    piece.entries.push_back(std::move(whole[i]));
                }
                piece.unjudged = static_cast<int>(piece.entries.size());
                unjudged_ += piece.unjudged;
                pieces.push_back(std::move(piece));
            }
            runs_.insert(runs_.begin() + static_cast<std::ptrdiff_t>(run), std::make_move_iterator(pieces.begin()),
                         std::make_move_iterator(pieces.end()));
        }
    }
    line_count_ += new_count - removed;
    emit changed();
}

void SheetTotals::set_format(const ResultFormat& format)
{
    if (format == format_)
        return;
    format_ = format;
    // Only a result can be stale, and whether it is depends on the format.
    for (Run& run : runs_) {
        for (Entry& entry : run.entries) {
            if (entry.judged && entry.text.contains(u'=')) {
                forget(run, entry);
                ++run.unjudged;
                ++unjudged_;
            }
        }
    }
    emit changed();
}

bool SheetTotals::judge_until(const QDeadlineTimer& deadline)
{
    const bool done = judge_lines_until(0, line_count_ - 1, deadline);
    return done && unjudged_ == 0;
}

bool SheetTotals::judge_lines_until(int first, int last, const QDeadlineTimer& deadline)
{
    // One line at least, however long it takes, so every turn gets on.
    bool judged_one = false;
    int run_start = 0;
    for (Run& run : runs_) {
        const int run_end = run_start + static_cast<int>(run.entries.size()) - 1;
        if (run_start > last)
            break;
        if (run_end >= first && run.unjudged > 0) {
            const int from = std::max(first, run_start) - run_start;
            const int to = std::min(last, run_end) - run_start;
            for (int i = from; i <= to; ++i) {
                Entry& entry = run.entries[static_cast<std::size_t>(i)];
                if (entry.judged)
                    continue;
                if (judged_one && deadline.hasExpired())
                    return false;
                // Each line has the work bound of a pass of its own.
                WorkAllowance allowance;
                judge(run, entry, allowance);
                judged_one = true;
            }
        }
        run_start = run_end + 1;
    }
    return true;
}

void SheetTotals::judge_all()
{
    if (unjudged_ == 0)
        return;
    judge_until(QDeadlineTimer(QDeadlineTimer::Forever));
    emit changed();
}

bool SheetTotals::judge_few(int most)
{
    if (unjudged_ > most)
        return false;
    judge_all();
    return true;
}

std::optional<FigureTotals> SheetTotals::totals(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, line_count_ - 1);
    if (first == 0 && last == line_count_ - 1) {
        if (unjudged_ > 0)
            return std::nullopt;
        return all_;
    }
    FigureTotals sum;
    int run_start = 0;
    for (const Run& run : runs_) {
        const int run_end = run_start + static_cast<int>(run.entries.size()) - 1;
        if (run_end >= first && run_start <= last) {
            if (run_start >= first && run_end <= last) {
                if (run.unjudged > 0)
                    return std::nullopt;
                sum += run.totals;
            } else {
                const int from = std::max(first, run_start) - run_start;
                const int to = std::min(last, run_end) - run_start;
                for (int i = from; i <= to; ++i) {
                    const Entry& entry = run.entries[static_cast<std::size_t>(i)];
                    if (!entry.judged)
                        return std::nullopt;
                    sum.add(entry.text, entry.figure);
                }
            }
        }
        if (run_end >= last)
            break;
        run_start = run_end + 1;
    }
    return sum;
}

QString pending_totals_text(double share, const ResultFormat& format, int selected_lines)
{
    // Never 100% while something waits.
    const int percent = std::clamp(static_cast<int>(share * 100), 0, 99);
    return totals_scope_text(selected_lines, format) + QStringLiteral("\u3000计算中\u2026 %1%").arg(percent);
}

}  // namespace quillix
