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
        entries.append(Entry{line, {}, false});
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
    for (qsizetype run = 0; run < lines_.run_count(); ++run) {
        for (Entry& entry : lines_.run(run)) {
            if (entry.judged && entry.text.contains(u'=')) {
                forget(lines_.tally(run), entry);
                await_judging(lines_.tally(run));
            }
        }
    }
    emit changed();
}

bool SheetTotals::judge_until(const QDeadlineTimer& deadline)
{
    const bool done = judge_lines_until(0, lines_.size() - 1, deadline);
    return done && unjudged_ == 0;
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
        if (run_end >= first && tally.unjudged > 0) {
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
    last = std::min(last, lines_.size() - 1);
    if (first == 0 && last == lines_.size() - 1) {
        if (unjudged_ > 0)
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
                if (tally.unjudged > 0)
                    return std::nullopt;
                sum += tally.totals;
            } else {
                const int from = std::max(first, run_start) - run_start;
                const int to = std::min(last, run_end) - run_start;
                for (int i = from; i <= to; ++i) {
                    const Entry& entry = entries[i];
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
            if (run_end >= first && (visiting || lines_.tally(run).unjudged > 0)) {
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
