#include "cli/mode_pass.h"

#include "arith/capital_amount.h"
#include "arith/evaluator.h"
#include "arith/result_format.h"
#include "live/line_pass.h"

#include <climits>

namespace quillix::cli {

namespace {

QString eval_line(const QString& line, const ResultFormat& format, Rendering rendering)
{
    const auto value = calculate_expression(line);
    if (!value)
        return {};
    if (rendering == Rendering::Formatted)
        return format_result(*value, format);
    QString text = format_full_precision(*value);
    return format.use_thousands_separator ? _add_thousands_sep(text) : text;
}

}  // namespace

LinePass make_line_pass(const CliOptions& options)
{
    if (options.mode == CliMode::Eval) {
        return [format = options.format, rendering = options.rendering](const QString& line) {
            return eval_line(line, format, rendering);
        };
    }
    if (options.mode == CliMode::Capital) {
        return [format = options.format, rendering = options.rendering](const QString& line) {
            return capital_amount(eval_line(line, format, rendering)).value_or(QString());
        };
    }
    // Without --cursor the cursor stands at column 0: the first segment is
    // evaluated and every later result of the chain recomputed. A column
    // past the end means the end, which the pass clamps to.
    const int cursor = options.cursor < 0 ? 0 : options.cursor;
    const LinePassOptions pass_options{options.format, false};
    return [pass_options, cursor](const QString& line) { return run_line_pass(line, cursor, pass_options).line; };
}

PastedTotals::PastedTotals(const ResultFormat& format) : format_(format) { }

void PastedTotals::add_line(const QString& line)
{
    const QString pasted = is_calculated_when_pasted(line)
                               ? run_line_pass(line, static_cast<int>(line.size()), LinePassOptions{format_, false}).line
                               : line;
    // Each line has the work bound of a pass of its own, as in the window.
    WorkAllowance allowance;
    totals_.add(pasted, line_figure(pasted, format_, allowance));
}

QString PastedTotals::text() const
{
    return totals_text(totals_, format_);
}

}  // namespace quillix::cli
