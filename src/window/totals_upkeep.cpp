#include "window/totals_upkeep.h"

#include "sheet/sheet_calculation.h"
#include "sheet/sheet_totals.h"
#include "live/line_figure.h"
#include "ui/totals_bar.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace quillix {

namespace {

// A key changes a line or two; a paste or an undo may change thousands,
// which are judged in idle time instead.
constexpr int FEW_LINES_TO_JUDGE_AT_ONCE = 16;

// The bar's tooltip names no more of the lines left out than fit in it.
constexpr int UNREAD_LINES_NAMED = 5;

}  // namespace

TotalsUpkeep::TotalsUpkeep(QPlainTextEdit* area, SheetTotals& totals, const SheetCalculation& calculation,
                           TotalsBar* bar, Steps steps, QObject* parent)
    : QObject(parent), area_(area), totals_(totals), calculation_(calculation), bar_(bar), steps_(std::move(steps))
{
}

TotalsScope TotalsUpkeep::scope() const
{
    const QTextCursor cursor = area_->textCursor();
    if (!cursor.hasSelection())
        return {0, totals_.line_count() - 1, 0};
    QTextDocument* document = area_->document();
    const QTextBlock first = document->findBlock(cursor.selectionStart());
    QTextBlock last = document->findBlock(cursor.selectionEnd());
    // A line whose first character is not selected is not touched: lines
    // picked with Shift+Down end at the start of the next one.
    if (last != first && cursor.selectionEnd() == last.position())
        last = last.previous();
    if (last.blockNumber() == first.blockNumber())
        return {0, totals_.line_count() - 1, 0};
    return {first.blockNumber(), last.blockNumber(), last.blockNumber() - first.blockNumber() + 1};
}

bool TotalsUpkeep::is_waiting(int first, int last) const
{
    return calculation_.has_pending_in(first, last) || !totals_.totals(first, last);
}

// Results first, then the judging, each line counting once for each.
double TotalsUpkeep::share_done() const
{
    const auto [calculated, to_calculate] = calculation_.progress();
    const qint64 lines = totals_.line_count();
    const qint64 judged = lines - totals_.pending_lines();
    const qint64 all = to_calculate + lines;
    return all > 0 ? double(calculated + judged) / double(all) : 1.0;
}

void TotalsUpkeep::lines_changed()
{
    stale_ = true;
    if (steps_.shown())
        emit work_waiting();
}

void TotalsUpkeep::refresh_with_the_pass()
{
    if (!steps_.shown() || !stale_ || !totals_.judge_few(FEW_LINES_TO_JUDGE_AT_ONCE))
        return;
    refresh();
}

void TotalsUpkeep::refresh()
{
    if (!steps_.shown())
        return;
    stale_ = false;
    const TotalsScope scope = this->scope();
    const bool waiting = is_waiting(scope.first, scope.last);
    waiting_shown_ = waiting;
    if (waiting) {
        bar_->set_text(pending_totals_text(share_done(), steps_.format(), scope.selected));
        bar_->set_note({});
        return;
    }
    const FigureTotals totals = *totals_.totals(scope.first, scope.last);
    bar_->set_text(totals_text(totals, steps_.format(), scope.selected));
    // The lines left out are named where the user can find them: a few,
    // counted from 1 as the user counts lines.
    QList<int> unread;
    if (totals.unread > 0) {
        unread = totals_.unread_lines(scope.first, scope.last, UNREAD_LINES_NAMED);
        for (int& line : unread)
            ++line;
    }
    bar_->set_note(unread_lines_text(unread, totals.unread, steps_.format()));
}

void TotalsUpkeep::show_progress()
{
    if (waiting_shown_ || stale_)
        refresh();
}

void TotalsUpkeep::run_until(const QDeadlineTimer& deadline)
{
    if (totals_.has_pending()) {
        totals_.judge_until(deadline);
        stale_ = true;
    }
    if (stale_)
        refresh();
}

bool TotalsUpkeep::is_done() const
{
    return !steps_.shown() || (!stale_ && !totals_.has_pending());
}

}  // namespace quillix
