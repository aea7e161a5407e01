#pragma once

// The colouring of lines a call left for later, as work of idle time.

#include "sheet/idle_scheduler.h"

#include <QObject>

namespace quillix {

class ColorTagger;

// The tagger keeps its own rules and knows nothing of the scheduler; this
// job runs it when the scheduler gives it time.
class ColoringJob : public QObject, public IdleJob {
    Q_OBJECT

public:
    // The scheduler is woken whenever `tagger` leaves lines for later.
    ColoringJob(ColorTagger& tagger, IdleScheduler& scheduler, QObject* parent = nullptr);

    void run_until(const QDeadlineTimer& deadline) override;
    [[nodiscard]] bool is_done() const override;
    // Colours follow the text: every line keeps waiting until coloured.
    void cancel() override { }
    [[nodiscard]] IdlePriority priority() const override;

private:
    ColorTagger& tagger_;
};

}  // namespace quillix
