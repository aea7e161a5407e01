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
    // holding a result again.
    void set_format(const ResultFormat& format);

    // The totals of lines `first` to `last` (clamped to the text), or nullopt
    // while some of them still wait to be judged.
    [[nodiscard]] std::optional<FigureTotals> totals(int first, int last) const;
    // Calls `visit` with the text and the figure of lines `first` to `last`
    // (clamped to the text), in order; false, and nothing visited, while
    // some of them still wait to be judged.
    bool visit_figures(int first, int last,
                       const std::function<void(QStringView line, const LineFigure& figure)>& visit) const;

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
    [[nodiscard]] bool has_pending() const { return unjudged_ > 0; }
    [[nodiscard]] int pending_lines() const { return unjudged_; }
    [[nodiscard]] int line_count() const { return lines_.size(); }

signals:
    // Lines changed or were judged: the totals may read otherwise.
    void changed();

private:
    struct Entry {
        QString text;
        LineFigure figure;
        bool judged = false;
    };
    struct RunTally {
        FigureTotals totals;
        int unjudged = 0;
    };

    void forget(RunTally& tally, Entry& entry);
    void await_judging(RunTally& tally);
    void judge(RunTally& tally, Entry& entry, WorkAllowance& allowance);

    LineRuns<Entry, RunTally> lines_;
    // The totals of every judged line, kept with the runs' own: the bar
    // shows the whole sheet's after each key without adding up every run.
    FigureTotals all_;
    int unjudged_ = 0;
    ResultFormat format_;
};

// The bar's text while the lines it totals still wait for their results or
// their judging, `share` (0 to 1) of the work being done; the count of a
// selection is grouped as `format` groups.
[[nodiscard]] QString pending_totals_text(double share, const ResultFormat& format, int selected_lines = 0);

}  // namespace quillix
