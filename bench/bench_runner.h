#pragma once

// What every benchmark binary shares. A smoke run (QUILLIX_BENCH_SMOKE=1)
// runs each case once at its smallest size, and fails when a case fails one
// of its checks (SkipWithError); so sizes and fixed iteration and repetition
// counts go through the Apply() helpers below, never straight to Arg(),
// Iterations() or Repetitions().

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>

namespace quillix::bench {

// Read from the environment, since the registrations run before main.
[[nodiscard]] bool smoke_run();

// The sizes a case runs at: all of them, or in a smoke run the smallest.
template <std::int64_t... SIZES>
void sizes(benchmark::internal::Benchmark* benchmark)
{
    static_assert(sizeof...(SIZES) > 0);
    if (smoke_run())
        benchmark->Arg(std::min({SIZES...}));
    else
        (benchmark->Arg(SIZES), ...);
}

// A fixed iteration count, one in a smoke run.
template <benchmark::IterationCount COUNT>
void iterations(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Iterations(smoke_run() ? 1 : COUNT);
}

// A fixed repetition count, one in a smoke run.
template <int COUNT>
void repetitions(benchmark::internal::Benchmark* benchmark)
{
    benchmark->Repetitions(smoke_run() ? 1 : COUNT);
}

// Initialises the library with the command line, runs the cases it selects
// through `display` (the library's own reporter when null) and gives main's
// exit status: 1 for an unknown argument; in a smoke run also 1 when a case
// reported an error or no case was selected.
[[nodiscard]] int run_benchmarks(int argc, char** argv, benchmark::BenchmarkReporter* display = nullptr);

}  // namespace quillix::bench
