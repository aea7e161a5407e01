#pragma once

// Keeps the totals bar in step with the lines and the selection: the lines
// that changed are judged (a key's few at once, many in idle time), and while
// lines that count still wait for their results or their judging the bar
// says so, with the share done, rather than show a figure that is not final.

#include "sheet/idle_scheduler.h"
#include "arith/result_format.h"

#include <QObject>

#include <functional>

class QPlainTextEdit;

namespace quillix {

class SheetCalculation;
class SheetTotals;
class TotalsBar;

// The lines the totals are of: those the selection touches when they are two
// or more (`selected` says how many), else every line.
struct TotalsScope {
    int first = 0;
    int last = 0;
    int selected = 0;
};

class TotalsUpkeep : public QObject, public IdleJob {
    Q_OBJECT

public:
    struct Steps {
        // The format results and totals are rendered in.
        std::function<ResultFormat()> format;
        // Whether the bar shows: hidden, it costs nothing.
        std::function<bool()> shown;
    };

    TotalsUpkeep(QPlainTextEdit* area, SheetTotals& totals, const SheetCalculation& calculation, TotalsBar* bar,
                 Steps steps, QObject* parent = nullptr);

    [[nodiscard]] TotalsScope scope() const;
    // True while some of lines `first` to `last` wait for their results or
    // their judging: their totals are not known yet.
    [[nodiscard]] bool is_waiting(int first, int last) const;
    // How much of the work the bar waits for is done, from 0 to 1.
    [[nodiscard]] double share_done() const;

    // The lines or the selection changed: the bar follows once the event in
    // hand is done, as a key and its pass change the line twice.
    void lines_changed();
    // A key's own lines are judged and the bar set before the event loop
    // paints the pass: the bar then goes to the screen in the same paint as
    // the line, not in a second one after it.
    void refresh_with_the_pass();
    // The bar shows what is known now.
    void refresh();
    // While the bar tells how far the work has come, it tells it anew.
    void show_progress();

    void run_until(const QDeadlineTimer& deadline) override;
    [[nodiscard]] bool is_done() const override;
    // The judging follows the lines; there is nothing of it to drop.
    void cancel() override { }
    [[nodiscard]] IdlePriority priority() const override { return IdlePriority::Totals; }

signals:
    // The bar waits for idle time.
    void work_waiting();

private:
    QPlainTextEdit* area_;
    SheetTotals& totals_;
    const SheetCalculation& calculation_;
    TotalsBar* bar_;
    Steps steps_;
    // Lines or the selection changed since the bar was last set.
    bool stale_ = true;
    // The bar shows that it waits.
    bool waiting_shown_ = false;
};

}  // namespace quillix
