#pragma once

// The start of a benchmark binary that drives the calculator's window: no
// display needed, a home folder of its own, and no offscreen noise.

namespace quillix::bench {

// Sets up the application (the offscreen platform unless the caller chose
// one, HOME in a temporary folder, no cursor blinking) and runs the
// registered benchmarks with `argv`. Returns the process's exit code.
int run_window_benchmarks(int argc, char** argv);

}  // namespace quillix::bench
