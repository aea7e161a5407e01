#include "sheet/sheet_totals.h"

#include <algorithm>

namespace quillix {

SheetTotals::SheetTotals(QObject* parent) : QObject(parent) { }

// Takes what `entry` added to its run's totals back out, or its wait.
void SheetTotals::forget(RunTally& tally, Entry& entry)
{
    if (entry.judged) {
        tally.totals.remove(entry.text, entry.figure);
        all_.remove(entry.text, entry.figure);
        entry.judged = false;
        if (entry.holds_result) {
            --tally.judged_results;
            if (tally.format_changed)
                --outdated_;
        }
    } else {
        --tally.unjudged;
        --unjudged_;
    }
}

void SheetTotals::await_judging(RunTally& tally)
{
    ++tally.unjudged;
    ++unjudged_;
}

void SheetTotals::judge(RunTally& tally, Entry& entry, WorkAllowance& allowance)
{
    entry.figure = line_figure(entry.text, format_, allowance);
    tally.totals.add(entry.text, entry.figure);
    all_.add(entry.text, entry.figure);
    entry.judged = true;
    if (entry.holds_result)
        ++tally.judged_results;
    --tally.unjudged;
    --unjudged_;
}

void SheetTotals::follow(const LinesChange& change)
{
    const int first = std::clamp(change.first, 0, lines_.size());
    const int removed = std::min(static_cast<int>(change.old_lines.size()), lines_.size() - first);
    QList<Entry> entries;
    entries.reserve(change.new_lines.size());
    for (const QString& line : change.new_lines)
        entries.append(Entry{line, {}, false, line.contains(u'=')});
    // Every line put in waits to be judged; so do the lines of a run that is
    // split, which a paste of that size needs anyway.
    lines_.replace(
        first, removed, entries, [this](RunTally& tally, Entry& entry) { forget(tally, entry); },
        [this](RunTally& tally, Entry&) { await_judging(tally); });
    emit changed();
}

void SheetTotals::set_format(const ResultFormat& format)
{
    if (format == format_)
        return;
    format_ = format;
    // Only a result can be stale, and whether it is depends on the format.
    // A run marked already keeps its mark: its results were judged under an
    // earlier format still.
    for (qsizetype run = 0; run < lines_.run_count(); ++run) {
        RunTally& tally = lines_.tally(run);
        if (!tally.format_changed) {
            tally.format_changed = true;
            outdated_ += tally.judged_results;
        }
    }
    emit changed();
}

// Lines a run gains keep the mark's meaning: they come in waiting, and the
// judging of any line of a marked run waits for this, so every judged result
// of a marked run is one of the earlier format.
void SheetTotals::catch_up_with_format(qsizetype run)
{
    RunTally& tally = lines_.tally(run);
    if (!tally.format_changed)
        return;
    if (tally.judged_results > 0) {
        for (Entry& entry : lines_.run(run)) {
            if (entry.judged && entry.holds_result) {
                forget(tally, entry);
                await_judging(tally);
            }
        }
    }
    tally.format_changed = false;
}

bool SheetTotals::judge_until(const QDeadlineTimer& deadline)
{
    const bool done = judge_lines_until(0, lines_.size() - 1, deadline);
    return done && !has_pending();
}

bool SheetTotals::judge_lines_until(int first, int last, const QDeadlineTimer& deadline)
{
    // One line at least, however long it takes, so every turn gets on.
    bool judged_one = false;
    int run_start = 0;
    for (qsizetype run = 0; run < lines_.run_count(); ++run) {
        RunTally& tally = lines_.tally(run);
        const int run_end = run_start + static_cast<int>(lines_.run(run).size()) - 1;
        if (run_start > last)
            break;
        if (run_end >= first && is_open(tally)) {
            catch_up_with_format(run);
            QList<Entry>& entries = lines_.run(run);
            const int from = std::max(first, run_start) - run_start;
            const int to = std::min(last, run_end) - run_start;
            for (int i = from; i <= to; ++i) {
                Entry& entry = entries[i];
                if (entry.judged)
                    continue;
                if (judged_one && deadline.hasExpired())
                    return false;
                // Each line has the work bound of a pass of its own.
                WorkAllowance allowance;
                judge(tally, entry, allowance);
                judged_one = true;
            }
        }
        run_start = run_end + 1;
    }
    return true;
}

void SheetTotals::judge_all()
{
    if (!has_pending())
        return;
    judge_until(QDeadlineTimer(QDeadlineTimer::Forever));
    emit changed();
}

bool SheetTotals::judge_few(int most)
{
    if (pending_lines() > most)
        return false;
    judge_all();
    return true;
}

std::optional<FigureTotals> SheetTotals::totals(int first, int last) const
{
    first = std::max(first, 0);
    last = std::min(last, lines_.size() - 1);
    if (first == 0 && last == lines_.size() - 1) {
        if (has_pending())
            return std::nullopt;
        return all_;
    }
    FigureTotals sum;
    int run_start = 0;
    for (qsizetype run = 0; run < lines_.run_count(); ++run) {
        const QList<Entry>& entries = lines_.run(run);
        const RunTally& tally = lines_.tally(run);
        const int run_end = run_start + static_cast<int>(entries.size()) - 1;
        if (run_end >= first && run_start <= last) {
            if (run_start >= first && run_end <= last) {
                if (is_open(tally))
                    return std::nullopt;
                sum += tally.totals;
            } else {
                const int from = std::max(first, run_start) - run_start;
                const int to = std::min(last, run_end) - run_start;
                for (int i = from; i <= to; ++i) {
                    const Entry& entry = entries[i];
                    if (!entry.judged || (entry.holds_result && tally.format_changed))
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

QList<int> SheetTotals::unread_lines(int first, int last, int most) const
{
    QList<int> found;
    int run_start = 0;
    for (qsizetype run = 0; run < lines_.run_count() && run_start <= last && found.size() < most; ++run) {
        const QList<Entry>& entries = lines_.run(run);
        const int run_end = run_start + static_cast<int>(entries.size()) - 1;
        if (run_end >= first && lines_.tally(run).totals.unread > 0) {
            const int from = std::max(first, run_start) - run_start;
            const int to = std::min(last, run_end) - run_start;
            for (int i = from; i <= to && found.size() < most; ++i) {
                if (entries[i].judged && entries[i].figure.kind == FigureKind::Unread)
                    found.append(run_start + i);
            }
        }
        run_start = run_end + 1;
    }
    return found;
}

bool SheetTotals::visit_figures(int first, int last,
                                const std::function<void(QStringView line, const LineFigure& figure)>& visit) const
{
    first = std::max(first, 0);
    last = std::min(last, lines_.size() - 1);
    // Two rounds: the first makes sure that none waits, so that a caller
    // never gets part of the lines.
    for (const bool visiting : {false, true}) {
        int run_start = 0;
        for (qsizetype run = 0; run < lines_.run_count() && run_start <= last; ++run) {
            const QList<Entry>& entries = lines_.run(run);
            const int run_end = run_start + static_cast<int>(entries.size()) - 1;
            const RunTally& tally = lines_.tally(run);
            // A run whose results were judged under an earlier format waits
            // as much as one with lines not judged at all.
            if (!visiting && run_end >= first && tally.format_changed && tally.judged_results > 0)
                return false;
            if (run_end >= first && (visiting || tally.unjudged > 0)) {
                const int from = std::max(first, run_start) - run_start;
                const int to = std::min(last, run_end) - run_start;
                for (int i = from; i <= to; ++i) {
                    if (!visiting && !entries[i].judged)
                        return false;
                    if (visiting)
                        visit(entries[i].text, entries[i].figure);
                }
            }
            run_start = run_end + 1;
        }
    }
    return true;
}

QString pending_totals_text(double share, const ResultFormat& format, int selected_lines)
{
    // Never 100% while something waits.
    const int percent = std::clamp(static_cast<int>(share * 100), 0, 99);
    return totals_scope_text(selected_lines, format) + QStringLiteral("\u3000计算中\u2026 %1%").arg(percent);
}

}  // namespace quillix
