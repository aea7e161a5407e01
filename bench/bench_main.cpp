// The main of the benchmarks that need nothing set up before their cases run.

#include "bench_runner.h"

int main(int argc, char** argv)
{
    return quillix::bench::run_benchmarks(argc, argv);
}
