// Parse + evaluate + render, the work behind every "=" the user sees.
// Typical segments must stay far below a keystroke's budget; the hostile
// ones must be refused or finished within a few tens of milliseconds.

#include "arith/evaluator.h"
#include "arith/result_format.h"
#include "text_builders.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <array>

namespace {

using quillix::calculate_expression;
using quillix::format_result;
using quillix::ResultFormat;
using quillix::testing::joined;
using quillix::testing::nested;

// Segments as they appear on a line, with the glyphs the input filter types.
const std::array<QString, 9> TYPICAL = {
    QStringLiteral(u"1,234.5×3+17÷4"),
    QStringLiteral(u"(1+2)×3××2-7÷÷2"),
    QStringLiteral(u"45,000×(1+0.05)××10"),
    QStringLiteral(u"99999999×99999999"),
    QStringLiteral(u"sqrt(2)×pi"),
    QStringLiteral(u"0.1+0.2"),
    QStringLiteral(u"12+7-3"),
    QStringLiteral(u"250+380-45"),
    QStringLiteral(u"3.5+4.25"),
};

// One segment as a pass handles it; the label shows the text so that a
// benchmark of a segment that unexpectedly has no result stands out.
QString calculate_and_render(const QString& segment, const ResultFormat& format)
{
    const auto value = calculate_expression(segment);
    return value ? format_result(*value, format) : QString();
}

void set_label(benchmark::State& state, const QString& result)
{
    QString shown = result.isEmpty() ? QStringLiteral("no result") : result;
    if (shown.size() > 40)
        shown = shown.left(37) + QStringLiteral("...");
    state.SetLabel(shown.toStdString());
}

void BM_typical_segment(benchmark::State& state, std::size_t index)
{
    const QString& segment = TYPICAL.at(index);
    const ResultFormat format;
    QString result;
    for (auto _ : state) {
        result = calculate_and_render(segment, format);
        benchmark::DoNotOptimize(result);
    }
    set_label(state, result);
}

void BM_typical_corpus(benchmark::State& state)
{
    const ResultFormat format;
    for (auto _ : state) {
        for (const QString& segment : TYPICAL)
            benchmark::DoNotOptimize(calculate_and_render(segment, format));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(TYPICAL.size()));
}

QString long_literal(int digits)
{
    QString text;
    text.reserve(digits);
    for (int i = 0; i < digits; ++i)
        text += QChar(u'1' + i % 9);
    return text;
}

void BM_hostile(benchmark::State& state, const QString& segment)
{
    const ResultFormat format;
    QString result;
    for (auto _ : state) {
        result = calculate_and_render(segment, format);
        benchmark::DoNotOptimize(result);
    }
    set_label(state, result);
}

}  // namespace

BENCHMARK_CAPTURE(BM_typical_segment, decimal_with_separators, 0);
BENCHMARK_CAPTURE(BM_typical_segment, parentheses_power_floordiv, 1);
BENCHMARK_CAPTURE(BM_typical_segment, compound_interest, 2);
BENCHMARK_CAPTURE(BM_typical_segment, big_integer_product, 3);
BENCHMARK_CAPTURE(BM_typical_segment, sqrt_times_pi, 4);
BENCHMARK_CAPTURE(BM_typical_segment, point_one_plus_point_two, 5);
BENCHMARK_CAPTURE(BM_typical_segment, short_sum, 6);
BENCHMARK_CAPTURE(BM_typical_segment, short_sum_hundreds, 7);
BENCHMARK_CAPTURE(BM_typical_segment, short_decimal_sum, 8);
BENCHMARK(BM_typical_corpus);

BENCHMARK_CAPTURE(BM_hostile, power_tower_9, QStringLiteral(u"9××9××9"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hostile, factorial_of_10_pow_7, QStringLiteral(u"factorial(10××7)"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hostile, nested_parentheses_200, nested(QStringLiteral("("), 200))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hostile, sum_of_100000_terms, joined(QStringLiteral("1"), QStringLiteral("+"), 100'000))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hostile, literal_of_1000000_digits, long_literal(1'000'000))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_hostile, product_of_two_huge_powers, QStringLiteral(u"10××999999×10××999999"))
    ->Unit(benchmark::kMillisecond);
