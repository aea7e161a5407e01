/*
 * Runs the tagger's deferred colouring as an idle job: the tagger's lines_deferred signal wakes
 * the scheduler, which then calls run_until.
 */
#include "window/coloring_job.h"

#include "ui/color_tags.h"

namespace quillix {

ColoringJob::ColoringJob(ColorTagger& tagger, IdleScheduler& scheduler, QObject* parent)
    : QObject(parent), tagger_(tagger)
{
    connect(&tagger_, &ColorTagger::lines_deferred, &scheduler, &IdleScheduler::wake);
}

void ColoringJob::run_until(const QDeadlineTimer& deadline)
{
    tagger_.color_until(deadline);
}

bool ColoringJob::is_done() const
{
    return !tagger_.has_deferred_lines();
}

IdlePriority ColoringJob::priority() const
{
    // Deferred lines inside the visible range raise the job to VisibleColours; otherwise it stays
    // at Colours.
    const auto [first, last] = tagger_.visible_range();
    return tagger_.has_deferred_lines_in(first, last) ? IdlePriority::VisibleColours : IdlePriority::Colours;
}

}  // namespace quillix
