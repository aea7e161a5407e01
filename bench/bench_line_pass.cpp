// One pass of the line processor, as every key release runs it: the grouping,
// the segment at the cursor and the cascade along the chain behind it; and
// the judging of a line for the totals, as a paste of thousands of lines
// needs it for each.

#include "live/line_figure.h"
#include "live/line_pass.h"
#include "bench_runner.h"
#include "text_builders.h"

#include <QString>

#include <benchmark/benchmark.h>

namespace {

using quillix::LinePassOptions;
using quillix::run_line_pass;
using quillix::testing::line_of_size;

// "a+b=r1+c=r2+..." with `results` results, separators on; the cursor is
// at column 1, so the pass evaluates the first segment and recomputes every
// later result of the chain.
QString chain(int results)
{
    QString line = QStringLiteral("1,234.5×3");
    for (int i = 0; i < results; ++i)
        line += QStringLiteral("=0+17");
    return line;
}

// A 10,000-character line of sums with one result behind it.
QString long_sum()
{
    return line_of_size(QStringLiteral("1"), 10'000 - 2) + QStringLiteral("=0");
}

void run_pass(benchmark::State& state, const QString& line, int cursor)
{
    const LinePassOptions options;
    for (auto _ : state)
        benchmark::DoNotOptimize(run_line_pass(line, cursor, options));
    state.SetLabel(run_line_pass(line, cursor, options).line.right(24).toStdString());
}

void BM_LinePass_Typical(benchmark::State& state)
{
    // The line the user is writing: a digit just typed into "12+34=46".
    run_pass(state, QStringLiteral("12+345=46"), 6);
}

void BM_LinePass_Chain(benchmark::State& state)
{
    run_pass(state, chain(static_cast<int>(state.range(0))), 1);
}

void BM_LinePass_LongSum(benchmark::State& state)
{
    run_pass(state, long_sum(), 1);
}

// A line judged and added to the totals, then taken out again, as a line
// that changes is: `form` picks one way a pasted column writes an amount.
void BM_LineFigure(benchmark::State& state)
{
    static const QString FORMS[] = {
        QStringLiteral("1,234.50"),           QStringLiteral("¥1,234.50"),        QStringLiteral("(1,234.50)"),
        QStringLiteral("１２３，４５６．７８"), QStringLiteral("1\u2009234\u2009567.50"), QStringLiteral("3.5万"),
        QStringLiteral("办公用品 3 12.50"),
    };
    const QString& line = FORMS[state.range(0)];
    const quillix::ResultFormat format;
    quillix::FigureTotals totals;
    for (auto _ : state) {
        quillix::WorkAllowance allowance;
        const quillix::LineFigure figure = quillix::line_figure(line, format, allowance);
        totals.add(line, figure);
        totals.remove(line, figure);
    }
    state.SetLabel(line.toStdString());
}

}  // namespace

BENCHMARK(BM_LineFigure)->DenseRange(0, 6)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_LinePass_Typical)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePass_Chain)->Apply(quillix::bench::sizes<3, 50>)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LinePass_LongSum)->Unit(benchmark::kMicrosecond);
