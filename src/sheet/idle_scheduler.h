#pragma once

// The one place where work waits for idle time: colouring, the results of
// pasted lines and of a sheet after an option change, the judging of the
// totals. Each turn of the event loop gives all of it one budget together,
// so that keys and paints are served within a frame however much waits.

#include <QDeadlineTimer>
#include <QObject>
#include <QTimer>

#include <vector>

namespace quillix {

// Which job goes first in a turn: lower first. Lines on screen go before
// any line off screen, whatever the job.
enum class IdlePriority {
    VisibleResults,
    VisibleColours,
    Results,
    Totals,
    Colours,
};

class IdleJob {
public:
    virtual ~IdleJob() = default;

    // Works until `deadline`, one unit at least, so that every turn gets on
    // however long a unit takes.
    virtual void run_until(const QDeadlineTimer& deadline) = 0;
    [[nodiscard]] virtual bool is_done() const = 0;
    // The rest at once, for whoever needs the outcome now.
    virtual void finish();
    // Drops what is left.
    virtual void cancel() = 0;
    [[nodiscard]] virtual IdlePriority priority() const = 0;
};

class IdleScheduler : public QObject {
    Q_OBJECT

public:
    // A frame lasts about 16 ms. The work of a turn causes more than it does
    // itself (layout when its edit block ends, the paint after it), which
    // took about as long again on a 100,000-line sheet: 6 ms keeps the
    // whole within the frame.
    static constexpr int TURN_BUDGET_MS = 6;

    explicit IdleScheduler(QObject* parent = nullptr);

    // `job` takes part in the turns until removed; it is not owned.
    void add(IdleJob* job);
    void remove(IdleJob* job);

    // Some job has work again: a turn follows once the events in hand are done.
    void wake();

    // True while no job has work.
    [[nodiscard]] bool is_idle() const;

    // Tests and benchmarks run idle work on their own terms: held, no turn
    // runs by itself, and run_turn, run_for and finish_all run it on demand.
    void hold(bool held);
    // One turn now, as the event loop would run it.
    void run_turn();
    // Turns until `milliseconds` have passed or no job has work.
    void run_for(int milliseconds);
    // Every job's work, now.
    void finish_all();

signals:
    // A turn has ended; whoever shows how far the work has come updates.
    void turn_done();

private:
    [[nodiscard]] IdleJob* next_job() const;
    void arm();

    std::vector<IdleJob*> jobs_;
    QTimer turn_timer_;
    bool held_ = false;
};

}  // namespace quillix
