#include "window/work_finisher.h"

#include "sheet/sheet_calculation.h"
#include "sheet/sheet_totals.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace quillix {

namespace {

// Each piece of the work between two looks at the progress dialog: short
// enough for its 取消 to answer at once.
constexpr int PIECE_MS = 30;

}  // namespace

WorkFinisher::WorkFinisher(SheetCalculation& calculation, SheetTotals& totals, const AppServices& services,
                           QWidget* parent)
    : calculation_(calculation), totals_(totals), services_(services), parent_(parent)
{
}

bool WorkFinisher::finish(int first, int last, const QString& title)
{
    last = std::min(last, totals_.line_count() - 1);
    if (first > last)
        return true;
    int next = first;
    const double lines = last - first + 1;
    // Results first: a line whose result is written waits to be judged again.
    auto piece = [&]() -> double {
        const QDeadlineTimer deadline(PIECE_MS);
        if (next <= last) {
            next = calculation_.settle_lines(next, last, deadline);
            if (next <= last)
                return (next - first) / lines / 2;
        }
        if (!totals_.judge_lines_until(first, last, deadline))
            return 0.5 + (1 - double(totals_.pending_lines()) / std::max(1, totals_.line_count())) / 2;
        return 1;
    };
    if (!services_.run_with_progress) {
        while (piece() < 1) { }
        return true;
    }
    return services_.run_with_progress(parent_, title, piece);
}

}  // namespace quillix
