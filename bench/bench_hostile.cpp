// Hostile segments and lines, the ones tst_bounded_work checks for an
// answer, timed here: each runs on the event thread at a key release, so each
// should come back within about 100 ms.

#include "arith/evaluator.h"
#include "live/line_pass.h"
#include "bench_runner.h"
#include "text_builders.h"

#include <QString>

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using quillix::calculate_expression;
using quillix::LinePassOptions;
using quillix::ResultFormat;
using quillix::RoundMode;
using quillix::run_line_pass;
using quillix::testing::joined;
using quillix::testing::line_of_size;
using quillix::testing::nested;
using quillix::testing::repeated;

constexpr qsizetype ONE_MB = 1024 * 1024;

// Builds the text "lcm(1, 2, ..., count)"; count 3 gives "lcm(1, 2, 3)", and any count below 2
// leaves the loop unrun and gives "lcm(1)".
QString lcm_of_first(int count)
{
    QString text = QStringLiteral("lcm(1");
    for (int i = 2; i <= count; ++i)
        text += QStringLiteral(", ") + QString::number(i);
    return text + u')';
}

// One segment benchmark; main registers it as "Segment/" followed by name, and make is only called
// when that benchmark runs, so cases filtered out never build their text.
struct SegmentCase {
    const char* name;
    std::function<QString()> make;
};

// Registered by main in this order; several cases come in neighbouring sizes, such as 200 and 201
// parentheses or 1000 and 1001 signs, so their times can be read side by side.
const SegmentCase SEGMENTS[] = {
    {"200 parentheses", [] { return nested(QStringLiteral("("), 200); }},
    {"201 parentheses", [] { return nested(QStringLiteral("("), 201); }},
    {"200 nested calls", [] { return nested(QStringLiteral("abs("), 200); }},
    {"1000 signs", [] { return repeated(QStringLiteral("-"), 1000) + u'1'; }},
    {"1001 signs", [] { return repeated(QStringLiteral("-"), 1001) + u'1'; }},
    {"100000 signs", [] { return repeated(QStringLiteral("-"), 100'000) + u'1'; }},
    {"tower of 1000 ones", [] { return joined(QStringLiteral("1"), QStringLiteral("**"), 1000); }},
    {"tower of 100000 ones", [] { return joined(QStringLiteral("1"), QStringLiteral("**"), 100'000); }},
    {"tower of 1000 twos", [] { return joined(QStringLiteral("2"), QStringLiteral("**"), 1000); }},
    {"9**9**9", [] { return QStringLiteral("9**9**9"); }},
    {"10**400//10**390", [] { return QStringLiteral("10**400//10**390"); }},
    {"pow(3, 10**9)", [] { return QStringLiteral("pow(3, 10**9)"); }},
    {"factorial(10**7)", [] { return QStringLiteral("factorial(10**7)"); }},
    {"perm(10**7, 10**6)", [] { return QStringLiteral("perm(10**7, 10**6)"); }},
    {"factorial quotient x1", [] { return QStringLiteral("factorial(60000)//factorial(59999)"); }},
    {"factorial quotient x40",
     [] { return joined(QStringLiteral("factorial(60000)//factorial(59999)"), QStringLiteral("+"), 40); }},
    {"comb quotient x1", [] { return QStringLiteral("comb(10**6, 5*10**5)//comb(10**6, 5*10**5-1)"); }},
    {"comb quotient x40",
     [] { return joined(QStringLiteral("comb(10**6, 5*10**5)//comb(10**6, 5*10**5-1)"), QStringLiteral("+"), 40); }},
    {"isqrt(2**999999)", [] { return QStringLiteral("isqrt(2**999999)"); }},
    {"100000-digit literal // itself",
     [] { return QStringLiteral("%1//%1").arg(repeated(QStringLiteral("7"), 100'000)); }},
    {"1000000-digit literal", [] { return repeated(QStringLiteral("9"), 1'000'000); }},
    {"100000-term sum", [] { return joined(QStringLiteral("1"), QStringLiteral("+"), 100'000); }},
    {"100000-term product of twos", [] { return joined(QStringLiteral("2"), QStringLiteral("*"), 100'000); }},
    {"100000-term product of 10**300", [] { return joined(QStringLiteral("10**300"), QStringLiteral("*"), 100'000); }},
    {"100000-term division chain", [] { return joined(QStringLiteral("1"), QStringLiteral("/"), 100'000); }},
    {"100000 big floor divisions",
     [] { return u'(' + repeated(QStringLiteral("10**400//"), 100'000) + QStringLiteral("1)"); }},
    {"gcd of 100000 arguments",
     [] { return QStringLiteral("gcd(") + joined(QStringLiteral("6"), QStringLiteral(", "), 100'000) + u')'; }},
    {"lcm of 1..100000", [] { return lcm_of_first(100'000); }},
    {"1 MB sum segment", [] { return line_of_size(QStringLiteral("1"), ONE_MB); }},
};

// One line benchmark, registered as "Line/" followed by name; run_line turns cursor into a column
// before the loop.
struct LineCase {
    const char* name;
    std::function<QString()> make;
    // The cursor column; negative counts from the end of the line plus one.
    int cursor;
    // Passed as the third field of the ResultFormat that run_line builds, so the grouped cases run
    // their pass with it set.
    bool separators;
};

// Each entry is run whole by run_line_pass, with the cursor placed either at column 0, at the
// line's end, or at a fixed column such as 1 or 5000.
const LineCase LINES[] = {
    {"1 MB sum, cursor 0", [] { return line_of_size(QStringLiteral("1"), ONE_MB); }, 0, false},
    {"1 MB sum, cursor at end", [] { return line_of_size(QStringLiteral("1"), ONE_MB); }, -1, false},
    {"1 MB sum grouped, cursor 0", [] { return line_of_size(QStringLiteral("1"), ONE_MB); }, 0, true},
    {"1 MB sum grouped, cursor at end", [] { return line_of_size(QStringLiteral("1"), ONE_MB); }, -1, true},
    {"1 MB number grouped, cursor 0", [] { return repeated(QStringLiteral("1"), ONE_MB); }, 0, true},
    {"1 MB number grouped, cursor at end", [] { return repeated(QStringLiteral("1"), ONE_MB); }, -1, true},
    {"1 MB of digits and commas grouped", [] { return repeated(QStringLiteral("1,"), ONE_MB / 2); }, -1, true},
    {"1 MB of decimals grouped", [] { return line_of_size(QStringLiteral("1234.5678*9"), ONE_MB); }, -1, true},
    {"5000 results from the first", [] { return u'1' + repeated(QStringLiteral("=0+1"), 5000); }, 1, true},
    {"5000 results, cursor at end", [] { return u'1' + repeated(QStringLiteral("=0+1"), 5000); }, -1, true},
    {"5000 results of 9**99999",
     [] { return QStringLiteral("9**99999") + repeated(QStringLiteral("=0*9**99999"), 5000); }, 1, false},
    {"5000 equal signs, cursor 0", [] { return repeated(QStringLiteral("="), 5000); }, 0, true},
    {"5000 equal signs, cursor at end", [] { return repeated(QStringLiteral("="), 5000); }, -1, true},
    {"5000 results of ones, cursor mid", [] { return u'1' + repeated(QStringLiteral("=1"), 5000); }, 5000, true},
    {"200 results of factorial quotients",
     [] {
         return QStringLiteral("factorial(60000)//factorial(59999)") +
             repeated(QStringLiteral("=0+factorial(60000)//factorial(59999)"), 200);
     },
     1, false},
};

// The segment is built once, before the loop, so only calculate_expression is timed; the label
// comes from one extra call after the loop, outside the timing.
void run_segment(benchmark::State& state, const SegmentCase& entry)
{
    const QString segment = entry.make();
    for (auto _ : state)
        benchmark::DoNotOptimize(calculate_expression(segment));
    state.SetLabel(calculate_expression(segment) ? "result" : "no result");
}

void run_line(benchmark::State& state, const LineCase& entry)
{
    const QString line = entry.make();
    // A negative cursor counts back from one past the end: on a line of 10 characters, -1 gives 10
    // + 1 - 1 = 10, the column after the last character, while 0 or a positive value is used as it
    // stands.
    const int cursor = entry.cursor < 0 ? int(line.size()) + 1 + entry.cursor : entry.cursor;
    const LinePassOptions options{ResultFormat{-1, RoundMode::Round, entry.separators}, true};
    for (auto _ : state)
        benchmark::DoNotOptimize(run_line_pass(line, cursor, options));
    // One more pass after the timed loop sets the label from whether the pass left a clipboard
    // value.
    state.SetLabel(run_line_pass(line, cursor, options).clipboard ? "result" : "no result");
}

// The console table, then the slowest case of the run on a line of its own:
// the one figure that says whether every case stays within a key's budget.
class SlowestCaseReporter : public benchmark::ConsoleReporter {
public:
    // Prints the usual table first, then keeps the slowest run seen across every call, since runs
    // arrive in several batches during one program run.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            // Runs that failed or ran no iterations are skipped, which also keeps the division
            // below from dividing by zero.
            if (run.error_occurred || run.iterations == 0)
                continue;
            // Per-iteration real time in milliseconds, whatever the unit.
            const double ms = run.real_accumulated_time / static_cast<double>(run.iterations) * 1e3;
            // For example, 0.5 s of real time over 10 iterations gives 0.5 / 10 × 1000 = 50 ms,
            // whatever unit the table shows.
            if (ms > slowest_ms_) {
                slowest_ms_ = ms;
                slowest_name_ = run.benchmark_name();
            }
        }
    }

    // Called once after all runs; the line is written only if some run was recorded, since
    // slowest_name_ stays empty otherwise.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (!slowest_name_.empty())
            GetOutputStream() << "Slowest case: " << slowest_name_ << ", " << slowest_ms_ << " ms\n";
    }

private:
    // Starts below any real figure, so the first valid run, even one measured at 0 ms, replaces
    // it.
    double slowest_ms_ = -1;
    std::string slowest_name_;
};

}  // namespace

// Cases are registered at run time because their names come from the tables; each entry is handed
// to run_segment or run_line as its second argument.
int main(int argc, char** argv)
{
    for (const SegmentCase& entry : SEGMENTS) {
        benchmark::RegisterBenchmark((std::string("Segment/") + entry.name).c_str(), run_segment, entry)
            ->Unit(benchmark::kMillisecond);
    }
    for (const LineCase& entry : LINES) {
        benchmark::RegisterBenchmark((std::string("Line/") + entry.name).c_str(), run_line, entry)
            ->Unit(benchmark::kMillisecond);
    }
    // The reporter is local to main and is passed by address, so it lives until run_benchmarks has
    // returned.
    SlowestCaseReporter reporter;
    return quillix::bench::run_benchmarks(argc, argv, &reporter);
}
