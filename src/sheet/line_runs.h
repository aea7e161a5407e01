#pragma once

// The lines of a text kept in runs of a few hundred, so that a change moves
// other lines only within its own run: a key typed on a line moves none, and
// a list of runs is cheap to copy, as a later edit copies only the run it
// changes. Each run carries a tally its owner keeps of the run's lines, so a
// range of whole runs is summed up run by run.

#include <QList>

#include <algorithm>
#include <utility>
#include <vector>

namespace quillix {

// The tally of a run whose owner keeps none.
struct NoRunTally { };

template <typename Line, typename Tally = NoRunTally>
class LineRuns {
public:
    // Lines a run holds; a run that grows past twice this is split.
    static constexpr qsizetype RUN_LINES = 512;
    using Runs = QList<QList<Line>>;

    [[nodiscard]] int size() const { return line_count_; }
    [[nodiscard]] const Runs& runs() const { return runs_; }
    [[nodiscard]] qsizetype run_count() const { return runs_.size(); }
    [[nodiscard]] QList<Line>& run(qsizetype index) { return runs_[index]; }
    [[nodiscard]] const QList<Line>& run(qsizetype index) const { return runs_[index]; }
    [[nodiscard]] Tally& tally(qsizetype index) { return tallies_[static_cast<std::size_t>(index)]; }
    [[nodiscard]] const Tally& tally(qsizetype index) const { return tallies_[static_cast<std::size_t>(index)]; }

    // The run holding `line`, and the line's place in it; a line one past the
    // end is placed behind the last run's last line.
    [[nodiscard]] std::pair<qsizetype, qsizetype> locate(int line) const
    {
        qsizetype offset = std::max(line, 0);
        for (qsizetype run = 0; run < runs_.size(); ++run) {
            if (offset < runs_[run].size() || run == runs_.size() - 1)
                return {run, offset};
            offset -= runs_[run].size();
        }
        return {0, 0};
    }

    // Lines `first` to `first + count - 1`.
    [[nodiscard]] QList<Line> lines(int first, int count) const
    {
        QList<Line> taken;
        taken.reserve(count);
        auto [run, offset] = locate(first);
        for (int i = 0; i < count; ++i, ++offset) {
            while (offset >= runs_[run].size()) {
                offset -= runs_[run].size();
                ++run;
            }
            taken.append(runs_[run][offset]);
        }
        return taken;
    }

    void clear()
    {
        runs_.clear();
        tallies_.clear();
        line_count_ = 0;
    }

    // Lines `first` to `first + old_count - 1` give way to `new_lines`. Every
    // line that goes, or is overwritten, is first shown to `leave` with the
    // tally of its run, and every line put in is then shown to `enter`; the
    // lines of a run that is split leave it and enter their new runs.
    template <typename Leave, typename Enter>
    void replace(int first, int old_count, const QList<Line>& new_lines, Leave&& leave, Enter&& enter)
    {
        const int new_count = static_cast<int>(new_lines.size());
        const int kept = std::min(old_count, new_count);
        if (kept > 0) {
            auto [run, offset] = locate(first);
            for (int i = 0; i < kept; ++i, ++offset) {
                while (offset >= runs_[run].size()) {
                    offset -= runs_[run].size();
                    ++run;
                }
                Line& line = runs_[run][offset];
                leave(tally(run), line);
                line = new_lines[i];
                enter(tally(run), line);
            }
        }
        for (int left = old_count - kept; left > 0;) {
            const auto [run, offset] = locate(first + kept);
            QList<Line>& target = runs_[run];
            const qsizetype taken = std::min<qsizetype>(left, target.size() - offset);
            for (qsizetype i = offset; i < offset + taken; ++i)
                leave(tally(run), target[i]);
            target.remove(offset, taken);
            if (target.isEmpty()) {
                runs_.removeAt(run);
                tallies_.erase(tallies_.begin() + run);
            }
            left -= static_cast<int>(taken);
        }
        if (new_count > kept) {
            if (runs_.isEmpty()) {
                runs_.append(QList<Line>());
                tallies_.emplace_back();
            }
            const auto [run, offset] = locate(first + kept);
            QList<Line>& target = runs_[run];
            target.insert(offset, new_count - kept, Line());
            std::copy(new_lines.begin() + kept, new_lines.end(), target.begin() + offset);
            for (qsizetype i = offset; i < offset + new_count - kept; ++i)
                enter(tally(run), target[i]);
            if (target.size() > 2 * RUN_LINES)
                split(run, leave, enter);
        }
        line_count_ += new_count - old_count;
    }

    void replace(int first, int old_count, const QList<Line>& new_lines)
    {
        const auto unseen = [](Tally&, Line&) {};
        replace(first, old_count, new_lines, unseen, unseen);
    }

private:
    template <typename Leave, typename Enter>
    void split(qsizetype run, Leave& leave, Enter& enter)
    {
        QList<Line> whole = std::move(runs_[run]);
        Tally& old_tally = tally(run);
        for (Line& line : whole)
            leave(old_tally, line);
        const qsizetype pieces = (whole.size() + RUN_LINES - 1) / RUN_LINES;
        runs_.removeAt(run);
        tallies_.erase(tallies_.begin() + run);
        runs_.insert(run, pieces, QList<Line>());
        tallies_.insert(tallies_.begin() + run, static_cast<std::size_t>(pieces), Tally());
        for (qsizetype piece = 0; piece < pieces; ++piece) {
            QList<Line>& target = runs_[run + piece];
            target = whole.mid(piece * RUN_LINES, RUN_LINES);
            for (Line& line : target)
                enter(tally(run + piece), line);
        }
    }

    Runs runs_;
    std::vector<Tally> tallies_;
    int line_count_ = 0;
};

}  // namespace quillix
