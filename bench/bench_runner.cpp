#include "bench_runner.h"

#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace quillix::bench {

namespace {

// Hands every report on to the reporter that shows it and keeps the cases
// that ended in an error, which the library itself only prints.
class FailureWatch : public benchmark::BenchmarkReporter {
public:
    explicit FailureWatch(benchmark::BenchmarkReporter& shown) : shown_(shown) { }

    bool ReportContext(const Context& context) override { return shown_.ReportContext(context); }

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                failures_.push_back(run.benchmark_name() + ": " + run.error_message);
        }
        shown_.ReportRuns(runs);
    }

    void Finalize() override { shown_.Finalize(); }

    [[nodiscard]] const std::vector<std::string>& failures() const { return failures_; }

private:
    benchmark::BenchmarkReporter& shown_;
    std::vector<std::string> failures_;
};

}  // namespace

bool smoke_run()
{
    static const bool smoke = [] {
        const char* value = std::getenv("QUILLIX_BENCH_SMOKE");
        return value != nullptr && std::string_view(value) == "1";
    }();
    return smoke;
}

int run_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter* display)
{
    std::vector<char*> arguments(argv, argv + argc);
    // A minimum time of zero stops every case whose count is not fixed after
    // its first iteration; an argument given by hand still comes later and wins.
    char one_iteration[] = "--benchmark_min_time=0";
    if (smoke_run())
        arguments.insert(arguments.begin() + 1, one_iteration);
    int count = static_cast<int>(arguments.size());
    benchmark::Initialize(&count, arguments.data());
    if (benchmark::ReportUnrecognizedArguments(count, arguments.data()))
        return 1;
    if (!smoke_run()) {
        if (display != nullptr)
            benchmark::RunSpecifiedBenchmarks(display);
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }

    // The library keeps its default reporter for the whole process; it is
    // not ours to delete.
    FailureWatch watch(display != nullptr ? *display : *benchmark::CreateDefaultDisplayReporter());
    const std::size_t selected = benchmark::RunSpecifiedBenchmarks(&watch);
    benchmark::Shutdown();
    for (const std::string& failure : watch.failures())
        std::cerr << "Failed: " << failure << '\n';
    // A run that selected nothing has shown nothing either.
    return selected > 0 && watch.failures().empty() ? 0 : 1;
}

}  // namespace quillix::bench
