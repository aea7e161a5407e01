// The one scheduler of idle work: which job a turn serves first, that all
// jobs of a turn share one budget, and what holding, finishing and removing
// do. Jobs here are counters, so that every check is about order, not time.

#include "sheet/idle_scheduler.h"

#include <QSignalSpy>
#include <QtTest>

#include <vector>

using namespace quillix;

namespace {

// A job of `units` units that logs each call. A greedy job goes on until the
// deadline has passed, as a long run of lines does; any other does one unit
// a call.
class CountingJob : public IdleJob {
public:
    CountingJob(QString name, IdlePriority priority, int units, std::vector<QString>& log, bool greedy = false)
        : name_(std::move(name)), priority_(priority), left_(units), log_(log), greedy_(greedy)
    {
    }

    void run_until(const QDeadlineTimer& deadline) override
    {
        log_.push_back(name_);
        do
            --left_;
        while (greedy_ && left_ > 0 && !deadline.hasExpired());
    }
    [[nodiscard]] bool is_done() const override { return left_ <= 0; }
    void cancel() override { left_ = 0; }
    [[nodiscard]] IdlePriority priority() const override { return priority_; }

    void set_priority(IdlePriority priority) { priority_ = priority; }
    [[nodiscard]] int left() const { return left_; }

private:
    QString name_;
    IdlePriority priority_;
    int left_;
    std::vector<QString>& log_;
    bool greedy_;
};

}  // namespace

class TstIdleScheduler : public QObject {
    Q_OBJECT

private slots:
    void a_turn_serves_the_first_priority_first();
    void jobs_of_a_turn_share_one_budget();
    void held_work_runs_only_on_demand();
    void finish_all_and_remove();
};

// Lines on screen go first whatever the job, asked again after each run;
// among equals the job added first.
void TstIdleScheduler::a_turn_serves_the_first_priority_first()
{
    std::vector<QString> log;
    CountingJob colours(QStringLiteral("colours"), IdlePriority::Colours, 2, log);
    CountingJob results(QStringLiteral("results"), IdlePriority::VisibleResults, 2, log);
    CountingJob totals(QStringLiteral("totals"), IdlePriority::Totals, 1, log);
    CountingJob more_totals(QStringLiteral("more totals"), IdlePriority::Totals, 1, log);
    IdleScheduler scheduler;
    scheduler.hold(true);
    for (IdleJob* job : std::initializer_list<IdleJob*>{&colours, &results, &totals, &more_totals})
        scheduler.add(job);
    scheduler.finish_all();
    QCOMPARE(log, (std::vector<QString>{"results", "results", "totals", "more totals", "colours", "colours"}));

    // The colours of the lines on screen come before results off screen.
    log.clear();
    CountingJob off_screen(QStringLiteral("results"), IdlePriority::Results, 1, log);
    CountingJob visible(QStringLiteral("colours"), IdlePriority::VisibleColours, 1, log);
    scheduler.add(&off_screen);
    scheduler.add(&visible);
    scheduler.run_turn();
    QCOMPARE(log.front(), QStringLiteral("colours"));
}

// A job that fills the budget leaves nothing of it to the others in that
// turn: the turn stays within its frame however many jobs wait.
void TstIdleScheduler::jobs_of_a_turn_share_one_budget()
{
    std::vector<QString> log;
    CountingJob greedy(QStringLiteral("greedy"), IdlePriority::Results, 1'000'000'000, log, true);
    CountingJob other(QStringLiteral("other"), IdlePriority::Colours, 5, log);
    IdleScheduler scheduler;
    scheduler.hold(true);
    scheduler.add(&greedy);
    scheduler.add(&other);
    QSignalSpy turns(&scheduler, &IdleScheduler::turn_done);
    scheduler.run_turn();
    QCOMPARE(turns.count(), 1);
    QCOMPARE(other.left(), 5);
    QVERIFY(!greedy.is_done());

    // Once the greedy job gives way, the rest of the turn goes on to others.
    greedy.set_priority(IdlePriority::Colours);
    other.set_priority(IdlePriority::VisibleResults);
    log.clear();
    scheduler.run_turn();
    QCOMPARE(std::count(log.begin(), log.end(), QStringLiteral("other")), 5);
    QCOMPARE(log.front(), QStringLiteral("other"));
}

// Held, no turn runs by itself; let go, the event loop runs turns until no
// job has work, without anyone asking.
void TstIdleScheduler::held_work_runs_only_on_demand()
{
    std::vector<QString> log;
    CountingJob job(QStringLiteral("job"), IdlePriority::Results, 3, log);
    IdleScheduler scheduler;
    scheduler.hold(true);
    scheduler.add(&job);
    QTest::qWait(20);
    QVERIFY(log.empty());
    QVERIFY(!scheduler.is_idle());
    scheduler.run_turn();
    QCOMPARE(log.size(), size_t(3));
    QVERIFY(scheduler.is_idle());

    CountingJob later(QStringLiteral("later"), IdlePriority::Results, 4, log);
    scheduler.add(&later);
    scheduler.hold(false);
    QTRY_VERIFY(scheduler.is_idle());
    QCOMPARE(log.size(), size_t(7));
}

void TstIdleScheduler::finish_all_and_remove()
{
    std::vector<QString> log;
    CountingJob kept(QStringLiteral("kept"), IdlePriority::Results, 3, log);
    CountingJob removed(QStringLiteral("removed"), IdlePriority::VisibleResults, 3, log);
    IdleScheduler scheduler;
    scheduler.hold(true);
    scheduler.add(&kept);
    scheduler.add(&removed);
    scheduler.add(&kept);  // added twice, run once
    scheduler.remove(&removed);
    QSignalSpy turns(&scheduler, &IdleScheduler::turn_done);
    scheduler.finish_all();
    QCOMPARE(log, (std::vector<QString>{"kept", "kept", "kept"}));
    QCOMPARE(removed.left(), 3);
    QVERIFY(scheduler.is_idle());
    QCOMPARE(turns.count(), 1);
}

QTEST_GUILESS_MAIN(TstIdleScheduler)
#include "tst_idle_scheduler.moc"
