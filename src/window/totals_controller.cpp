/*
 * Builds a TotalsUpkeep owned as a Qt child and wires it: changed totals and a changed selection
 * mark it stale, its waiting signal wakes the idle scheduler, and each scheduler turn lets it show
 * progress. The copy and print commands take the upkeep's scope and have the WorkFinisher bring
 * those lines up to date first, which may show a progress window over root and be cancelled. Only
 * then are totals read from SheetTotals and written to the clipboard or a PaperSheet. Options are
 * read through the stored reference at each call, so a changed option counts from the next call
 * on.
 */
#include "window/totals_controller.h"

#include "sheet/idle_scheduler.h"
#include "window/options_controller.h"
#include "sheet/sheet_calculation.h"
#include "sheet/sheet_totals.h"
#include "sheet/text_mirror.h"
#include "window/work_finisher.h"

#include "arith/capital_amount.h"
#include "live/line_figure.h"
#include "live/line_pass.h"
#include "live/sheet_table.h"
#include "ui/color_tags.h"
#include "ui/totals_bar.h"

#include <QClipboard>
#include <QDateTime>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>

namespace quillix {

TotalsController::TotalsController(const Parts& parts, const AppOptions& options, const AppServices& services,
                                   QWidget* root, QObject* parent)
    : QObject(parent), parts_(parts), options_(options)
{
    // The steps read options_ each time they are called, so the format and visibility follow
    // option changes without rewiring.
    upkeep_ = new TotalsUpkeep(parts_.area, *parts_.totals, *parts_.calculation, parts_.bar,
                               TotalsUpkeep::Steps{[this] { return result_format_of(options_); },
                                                   [this] { return options_.show_totals; }},
                               this);
    connect(parts_.totals, &SheetTotals::changed, upkeep_, &TotalsUpkeep::lines_changed);
    connect(parts_.area, &QPlainTextEdit::selectionChanged, upkeep_, &TotalsUpkeep::lines_changed);
    connect(upkeep_, &TotalsUpkeep::work_waiting, parts_.scheduler, &IdleScheduler::wake);
    connect(parts_.scheduler, &IdleScheduler::turn_done, upkeep_, &TotalsUpkeep::show_progress);
    parts_.scheduler->add(upkeep_);
    // When the bar shows, this first call wakes the scheduler, so the bar is filled without
    // waiting for a first edit.
    upkeep_->lines_changed();
    finisher_ = std::make_unique<WorkFinisher>(*parts_.calculation, *parts_.totals, services, root);
}

TotalsController::~TotalsController() = default;

TotalsScope TotalsController::scope() const
{
    return upkeep_->scope();
}

bool TotalsController::may_have_total() const
{
    const TotalsScope scope = upkeep_->scope();
    // While lines wait, true is given without looking at the totals, which are then absent or not
    // final.
    if (upkeep_->is_waiting(scope.first, scope.last))
        return true;
    const std::optional<FigureTotals> totals = parts_.totals->totals(scope.first, scope.last);
    return totals && totals->count > 0;
}

// The result a pass would copy at the cursor, in the capital form cheques
// and vouchers need.
std::optional<QString> TotalsController::capital_amount_at_cursor() const
{
    const QTextCursor cursor = parts_.area->textCursor();
    const QTextBlock block = cursor.block();
    // The pass works on a copy of the block's text with the cursor's offset inside that line, so
    // the text area is left as it is.
    const LinePassResult pass = run_line_pass(block.text(), cursor.position() - block.position(),
                                              LinePassOptions{result_format_of(options_), true});
    if (!pass.clipboard)
        return std::nullopt;
    return capital_amount(*pass.clipboard);
}

bool TotalsController::has_pending() const
{
    return options_.show_totals && parts_.totals->has_pending();
}

// For a selection of lines the amount is their total, once every line of
// them is up to date.
void TotalsController::copy_capital_amount()
{
    const TotalsScope scope = upkeep_->scope();
    // With no selection of two lines or more (scope gives selected 0 for a one-line selection
    // too), the amount is the pass result at the cursor, and nothing needs finishing.
    if (scope.selected == 0) {
        if (const auto capital = capital_amount_at_cursor())
            QGuiApplication::clipboard()->setText(*capital);
        return;
    }
    // A false finish, as when the user cancels the wait, leaves the clipboard as it was.
    if (!finisher_->finish(scope.first, scope.last, QStringLiteral("复制大写金额")))
        return;
    const std::optional<FigureTotals> totals = parts_.totals->totals(scope.first, scope.last);
    // No totals, or no line that counts, copies nothing rather than a zero.
    if (!totals || totals->count == 0)
        return;
    // The sum is rendered in the result format, not the copy format, before its capital form is
    // made; a sum with no capital form copies nothing.
    if (const auto capital = capital_amount(totals->sum.format(result_format_of(options_))))
        QGuiApplication::clipboard()->setText(*capital);
}

void TotalsController::copy_total()
{
    const TotalsScope scope = upkeep_->scope();
    if (!finisher_->finish(scope.first, scope.last, QStringLiteral("复制合计")))
        return;
    const std::optional<FigureTotals> totals = parts_.totals->totals(scope.first, scope.last);
    if (!totals || totals->count == 0)
        return;
    QGuiApplication::clipboard()->setText(totals->sum.format(copy_format_of(options_)));
}

void TotalsController::copy_table()
{
    const TotalsScope scope = upkeep_->scope();
    if (!finisher_->finish(scope.first, scope.last, QStringLiteral("复制为表格")))
        return;
    SheetTable table(copy_format_of(options_),
                     options_.copy_without_separators ? TableSeparators::Dropped : TableSeparators::AsWritten);
    auto add = [&table](QStringView line, const LineFigure& figure) { table.add_line(line, figure); };
    // Each line of the scope goes to the table with its figure; the text reaches the clipboard
    // only when the visit returns true.
    const bool judged = parts_.totals->visit_figures(scope.first, scope.last, add);
    if (judged)
        QGuiApplication::clipboard()->setText(table.text());
}

// A copy of the lines as the text holds them (the mirror's, cheap to
// take), with what the window colours them by and the texts around them.
// The lines go on paper up to date: results and totals that still wait are
// finished first.
std::optional<PaperSheet> TotalsController::paper_sheet(const QString& title)
{
    const TotalsScope scope = upkeep_->scope();
    if (!finisher_->finish(scope.first, scope.last, title))
        return std::nullopt;
    const std::optional<FigureTotals> totals = parts_.totals->totals(scope.first, scope.last);
    PaperSheet sheet;
    // mid takes last - first + 1 lines from first: a scope of 3 to 7 gives 5 lines.
    sheet.lines = parts_.mirror->all_lines().mid(scope.first, scope.last - scope.first + 1);
    sheet.colors = parts_.colours->colors();
    sheet.result_format = result_format_of(options_);
    sheet.font = text_font_of(options_).toString();
    sheet.texts.header = QStringLiteral("打印时间 ")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Totals can still be absent here; the sheet then goes without a totals text.
    if (totals)
        sheet.texts.totals = totals_text(*totals, result_format_of(options_), scope.selected);
    return sheet;
}

void TotalsController::follow_shown()
{
    parts_.bar->setVisible(options_.show_totals);
    // The upkeep emits work_waiting only while shown, so marking lines changed after showing the
    // bar makes it count again.
    upkeep_->lines_changed();
}

void TotalsController::set_text_font(const QFont& font)
{
    parts_.bar->set_text_font(font);
}

void TotalsController::set_format(const ResultFormat& format)
{
    parts_.totals->set_format(format);
}

}  // namespace quillix
