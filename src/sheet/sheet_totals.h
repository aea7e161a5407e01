#pragma once

// The figures of every line of the text, kept up to date from the lines that
// change, so that the totals of all lines or of a selection are at hand at
// any size without reading the document again.

#include "sheet/line_runs.h"
#include "sheet/text_mirror.h"
#include "arith/result_format.h"
#include "live/line_figure.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace quillix {

// Lines are judged (their figure found, the last result checked for being
// stale) after they change, when the owner asks: a few at once, many in idle
// time, until a deadline. Each run of lines keeps the totals of its judged
// lines, so a range of whole runs adds up run by run.
class SheetTotals : public QObject {
    Q_OBJECT

public:
    explicit SheetTotals(QObject* parent = nullptr);

    // The lines changed as `change` says; the first call gives all of them.
    void follow(const LinesChange& change);

    // Results are judged stale under `format`; a change judges every line
    // holding a result again. Only the runs are marked here: each run's
    // lines are sorted out when the judging first comes to it, so that a
    // change on a long sheet costs the event in hand next to nothing.
    void set_format(const ResultFormat& format);

    // The totals of lines `first` to `last` (clamped to the text), or nullopt
    // while some of them still wait to be judged.
    [[nodiscard]] std::optional<FigureTotals> totals(int first, int last) const;
    // Calls `visit` with the text and the figure of lines `first` to `last`
    // (clamped to the text), in order; false, and nothing visited, while
    // some of them still wait to be judged.
    bool visit_figures(int first, int last,
                       const std::function<void(QStringView line, const LineFigure& figure)>& visit) const;

    // The first `most` of lines `first` to `last` whose digits gave no
    // figure (FigureKind::Unread), by their index; lines still waiting to be
    // judged are passed over. Runs without such a line are not looked into.
    [[nodiscard]] QList<int> unread_lines(int first, int last, int most) const;

    // Judges waiting lines until `deadline` (one line at least); true when
    // none waits any more.
    bool judge_until(const QDeadlineTimer& deadline);
    // The same for lines `first` to `last` alone; true when none of them
    // waits any more.
    bool judge_lines_until(int first, int last, const QDeadlineTimer& deadline);
    // Judges every line still waiting, now.
    void judge_all();
    // Judges the lines still waiting now if they are no more than `most`;
    // true when none waits any more.
    bool judge_few(int most);
    [[nodiscard]] bool has_pending() const { return unjudged_ > 0 || outdated_ > 0; }
    [[nodiscard]] int pending_lines() const { return unjudged_ + outdated_; }
    [[nodiscard]] int line_count() const { return lines_.size(); }

signals:
    // Lines changed or were judged: the totals may read otherwise.
    void changed();

private:
    struct Entry {
        QString text;
        LineFigure figure;
        bool judged = false;
        // Only a result can go stale, so only such a line is judged again
        // under a new format.
        bool holds_result = false;
    };
    struct RunTally {
        FigureTotals totals;
        int unjudged = 0;
        // Judged lines holding a result.
        int judged_results = 0;
        // The format changed since the run's lines were judged: its judged
        // results are out of date until the run is sorted out.
        bool format_changed = false;
    };

    void forget(RunTally& tally, Entry& entry);
    void await_judging(RunTally& tally);
    void judge(RunTally& tally, Entry& entry, WorkAllowance& allowance);
    // True while some lines of the run still wait, or its judged results
    // were judged under an earlier format.
    [[nodiscard]] static bool is_open(const RunTally& tally)
    {
        return tally.unjudged > 0 || (tally.format_changed && tally.judged_results > 0);
    }
    // The run's results judged under an earlier format wait to be judged
    // again.
    void catch_up_with_format(qsizetype run);

    LineRuns<Entry, RunTally> lines_;
    // The totals of every judged line, kept with the runs' own: the bar
    // shows the whole sheet's after each key without adding up every run.
    FigureTotals all_;
    int unjudged_ = 0;
    // Judged results of runs the format changed under: still counted in the
    // totals, but no longer to be trusted.
    int outdated_ = 0;
    ResultFormat format_;
};

// The bar's text while the lines it totals still wait for their results or
// their judging, `share` (0 to 1) of the work being done; the count of a
// selection is grouped as `format` groups.
[[nodiscard]] QString pending_totals_text(double share, const ResultFormat& format, int selected_lines = 0);

}  // namespace quillix
