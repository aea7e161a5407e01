#include "sheet/idle_scheduler.h"

#include <QElapsedTimer>

#include <algorithm>

namespace quillix {

void IdleJob::finish()
{
    while (!is_done())
        run_until(QDeadlineTimer(QDeadlineTimer::Forever));
}

IdleScheduler::IdleScheduler(QObject* parent) : QObject(parent)
{
    // A zero-interval timer fires once the events already queued (keys,
    // paints) have been handled, so work never stands in front of them.
    turn_timer_.setSingleShot(true);
    turn_timer_.setInterval(0);
    connect(&turn_timer_, &QTimer::timeout, this, &IdleScheduler::run_turn);
}

void IdleScheduler::add(IdleJob* job)
{
    if (std::find(jobs_.begin(), jobs_.end(), job) == jobs_.end())
        jobs_.push_back(job);
    arm();
}

void IdleScheduler::remove(IdleJob* job)
{
    std::erase(jobs_, job);
}

void IdleScheduler::wake()
{
    arm();
}

bool IdleScheduler::is_idle() const
{
    return std::all_of(jobs_.begin(), jobs_.end(), [](const IdleJob* job) { return job->is_done(); });
}

void IdleScheduler::hold(bool held)
{
    held_ = held;
    if (held_)
        turn_timer_.stop();
    else
        arm();
}

void IdleScheduler::arm()
{
    if (!held_ && !turn_timer_.isActive() && !is_idle())
        turn_timer_.start();
}

// The job with work whose priority comes first; among equals the one added
// first, so that the order of a turn does not depend on chance.
IdleJob* IdleScheduler::next_job() const
{
    IdleJob* next = nullptr;
    for (IdleJob* job : jobs_) {
        if (!job->is_done() && (!next || job->priority() < next->priority()))
            next = job;
    }
    return next;
}

// Jobs run in the order of their priorities, asked again after each run: a
// job whose lines on screen are done gives way to another's.
void IdleScheduler::run_turn()
{
    const QDeadlineTimer deadline(TURN_BUDGET_MS, Qt::PreciseTimer);
    do {
        IdleJob* job = next_job();
        if (!job)
            break;
        job->run_until(deadline);
    } while (!deadline.hasExpired());
    emit turn_done();
    arm();
}

void IdleScheduler::run_for(int milliseconds)
{
    QElapsedTimer timer;
    timer.start();
    while (!is_idle() && timer.elapsed() < milliseconds)
        run_turn();
}

void IdleScheduler::finish_all()
{
    while (IdleJob* job = next_job())
        job->finish();
    emit turn_done();
}

}  // namespace quillix
