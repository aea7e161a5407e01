#pragma once

// The results lines wait for in idle time: pasted lines get theirs as if
// each had been typed, and after an option change every result of the
// sheet follows the new options, so a sheet never mixes two formats.

#include "sheet/edit_history.h"
#include "sheet/idle_scheduler.h"
#include "sheet/pass_writer.h"
#include "live/line_pass.h"

#include <QObject>
#include <QSet>
#include <QTextCursor>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QTextBlock;

namespace quillix {

// The work is kept as runs, each started by one step of the history (its
// owner) and walking its lines from the top: a paste's run its pasted lines,
// an option change's run every line. Lines on screen go first, whatever the
// run. A line a run has brought up to date carries the run's stamp as its
// block user state; a line the user changed carries a newer one, so that no
// run that was under way writes a line the user touched since, and each of
// the owner's writes can be taken back through the user's later steps.
//
// An option change's run covers every line, the lines of earlier runs still
// waiting included (pasted lines get the pass of a pasted line), and those
// runs wait meanwhile: all that is written after an option change is the
// change's own, so undoing it gives the text back as it stood. Undone, it
// lets the runs it held up go on; finished, it leaves them nothing to do.
class SheetCalculation : public QObject, public IdleJob {
    Q_OBJECT

public:
    enum class RunKind {
        Pasted,  // a pass with the cursor at the end of each line holding an operator between numbers
        Results,  // a pass with the cursor behind the first "=" of each line holding a result
    };

    // Lines whose results still waited when the paste that brought them was
    // undone (line numbers as the text then stood), to be taken up again
    // when it is redone.
    struct LeftLines {
        int first = 0;
        int last = 0;
    };

    // `visible_range` names the document positions on screen, `options` the
    // options a pass runs with at the time it runs.
    SheetCalculation(SheetArea* area, PassWriter& writer, std::function<std::pair<int, int>()> visible_range,
                     std::function<LinePassOptions()> options, QObject* parent = nullptr);

    // Hears of the lines each write of a run changed, and of the step that
    // started the run (none for a run that belongs to no step).
    using WriteListener = std::function<void(const std::vector<LinesChange>& changes, std::optional<StepId> owner)>;
    void set_write_listener(WriteListener listener);

    // The text from `first` to `last` (document positions) was pasted by
    // `owner`; the lines on screen are calculated at once.
    void add_paste(int first, int last, std::optional<StepId> owner);
    // Lines `first` to `last` (numbers) wait again for the results of a
    // paste, for `owner`.
    void add_pasted_lines(int first, int last, std::optional<StepId> owner);
    // Every result follows the options as they now stand, for `owner`; the
    // lines on screen are done at once, within a turn's budget.
    void start_results(std::optional<StepId> owner);

    // The user changed lines `first` to `first + count - 1` (numbers), or a
    // pass of the user's own brought `block` up to date: no run writes them.
    void mark_handled(int first, int count);
    void mark_handled(QTextBlock block);

    // Drops the runs `owner` started; gives the pasted lines they left.
    std::vector<LeftLines> cancel_owned(StepId owner);

    // Brings lines `first` to `last` (numbers) up to date for every run,
    // from line `from` on, until `deadline`; gives the line to go on from,
    // past `last` once they all are.
    int settle_lines(int from, int last, const QDeadlineTimer& deadline);
    // True while some run still has to come to one of lines `first` to `last`.
    [[nodiscard]] bool has_pending_in(int first, int last) const;
    // Lines the runs have walked, and the lines they walk in all.
    [[nodiscard]] std::pair<qint64, qint64> progress() const;
    // True while an option change's run is under way.
    [[nodiscard]] bool has_results_run() const;
    // True while the runs write lines: the changes the document reports
    // then are theirs, and reach the write listener.
    [[nodiscard]] bool is_writing() const { return writing_; }

    void run_until(const QDeadlineTimer& deadline) override;
    [[nodiscard]] bool is_done() const override;
    void cancel() override;
    [[nodiscard]] IdlePriority priority() const override;

signals:
    // New work waits for idle time.
    void work_waiting();
    // An option change's run began, or none is under way any more.
    void results_run_changed(bool running);

private:
    struct Run {
        RunKind kind = RunKind::Pasted;
        std::optional<StepId> owner;
        int stamp = 0;
        // Where the walk goes on; null once it has passed the run's lines.
        // Cursors keep their places while the user edits in front of them.
        QTextCursor next;
        // In the last line of a paste; null for an option change's run.
        QTextCursor last;
        // The stamp of the option change's run this run waits for; 0: none.
        int held_by = 0;
        qint64 lines = 0;
    };

    // Writes one line for `run`, `old_line` giving way to `line`, as
    // PassWriter::LineWrite does.
    using RunWrite = std::function<void(const Run& run, const QTextBlock& block, const QString& old_line,
                                        const QString& line, int pass_cursor)>;

    [[nodiscard]] int stamp_of(const QTextBlock& block) const;
    [[nodiscard]] bool is_handled(const QTextBlock& block, const Run& run) const;
    [[nodiscard]] bool covers(const Run& run, const QTextBlock& block) const;
    [[nodiscard]] bool waits_for_paste(const QTextBlock& block) const;
    [[nodiscard]] static bool runs_on(const Run& run) { return run.held_by == 0 && !run.next.isNull(); }
    [[nodiscard]] std::pair<QTextBlock, QTextBlock> visible_blocks() const;
    void bring_up_to_date(Run& run, const QTextBlock& block, const RunWrite& write, const LinePassOptions& options);
    // Runs `body`, whose writes go in one edit block, then tells the
    // listener what changed, for the owners of the runs that wrote.
    void write_batch(const std::function<void(const RunWrite& write, const LinePassOptions& options)>& body);
    void visible_lines_of(Run& run, const RunWrite& write, const LinePassOptions& options,
                          const QDeadlineTimer& deadline = QDeadlineTimer(QDeadlineTimer::Forever));
    void walk(Run& run, const QDeadlineTimer& deadline, const RunWrite& write, const LinePassOptions& options);
    void remove_finished();
    void note_results_run();

    SheetArea* area_;
    PassWriter& writer_;
    std::function<std::pair<int, int>()> visible_range_;
    std::function<LinePassOptions()> options_;
    WriteListener write_listener_;
    // Oldest first: the runs under way, those held up, and the finished
    // option changes' runs that hold them.
    std::vector<Run> runs_;
    int newest_stamp_ = 0;
    // Stamps of runs that were dropped unfinished: the lines they passed
    // count as not brought up to date for the runs that go on.
    QSet<int> cancelled_stamps_;
    bool writing_ = false;
    // As results_run_changed last told it.
    bool results_running_ = false;
};

}  // namespace quillix
