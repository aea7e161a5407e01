#!/usr/bin/env python3
"""Whole-process throughput of `quillix-cli --eval` against Python.

Feeds the same corpus of typical segments, in ASCII form and repeated to
200,000 lines, to quillix-cli and to a python3 process that evaluates each
line with the math module's names, and prints both times and their ratio.

Each is run --repeat times, alternately, and its best time counts, so that
a moment of load on the machine does not decide the ratio.

Usage: bench/compare_python.py [PATH_TO_QUILLIX_CLI] [--lines N] [--repeat N]
"""

import argparse
import os
import subprocess
import sys
import tempfile
import time

REPO_ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
DEFAULT_CLI = os.path.join(REPO_ROOT, "build", "src", "cli", "quillix-cli")

# The typical segments of the evaluator benchmark, in the operators both
# languages share: "*", "/", "**", "//" and no grouping commas.
CORPUS = [
    "1234.5*3+17/4",
    "(1+2)*3**2-7//2",
    "45000*(1+0.05)**10",
    "99999999*99999999",
    "sqrt(2)*pi",
    "0.1+0.2",
    "12+7-3",
    "250+380-45",
    "3.5+4.25",
]

# Each line is compiled and evaluated on its own, as quillix-cli parses each;
# a line that fails prints an empty line, as quillix-cli does for no result.
PYTHON_EVALUATOR = r"""
import math, sys
names = vars(math)
no_builtins = {"__builtins__": {}}
out = []
for line in sys.stdin:
    try:
        out.append(str(eval(line, no_builtins, names)))
    except Exception:
        out.append("")
sys.stdout.write("\n".join(out) + "\n")
"""


def timed_run(command, input_path):
    with open(input_path, "rb") as source:
        start = time.perf_counter()
        done = subprocess.run(command, stdin=source, stdout=subprocess.PIPE, check=True)
        elapsed = time.perf_counter() - start
    return elapsed, done.stdout.count(b"\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("cli", nargs="?", default=DEFAULT_CLI, help="path to quillix-cli")
    parser.add_argument("--lines", type=int, default=200_000, help="number of input lines")
    parser.add_argument("--repeat", type=int, default=3, help="runs of each, best counts")
    args = parser.parse_args()

    if not os.access(args.cli, os.X_OK):
        sys.exit(f"compare_python: no executable quillix-cli at {args.cli} (build it first)")

    lines = [CORPUS[i % len(CORPUS)] for i in range(args.lines)]
    with tempfile.TemporaryDirectory() as scratch:
        input_path = os.path.join(scratch, "corpus.txt")
        with open(input_path, "w", encoding="ascii") as corpus:
            corpus.write("\n".join(lines) + "\n")

        cli_runs, py_runs = [], []
        for _ in range(max(1, args.repeat)):
            cli_runs.append(timed_run([args.cli, "--eval"], input_path))
            py_runs.append(timed_run([sys.executable, "-c", PYTHON_EVALUATOR], input_path))
        cli_time, cli_lines = min(cli_runs)
        py_time, py_lines = min(py_runs)

    for name, count in (("quillix-cli", cli_lines), ("python3", py_lines)):
        if count != args.lines:
            sys.exit(f"compare_python: {name} wrote {count} lines for {args.lines}")

    print(f"lines:       {args.lines}")
    print(f"quillix-cli: {cli_time:.3f} s  ({cli_time / args.lines * 1e6:.2f} us/line)")
    print(f"python3:     {py_time:.3f} s  ({py_time / args.lines * 1e6:.2f} us/line)")
    print(f"ratio:       quillix-cli is {py_time / cli_time:.1f}x as fast as python3")


if __name__ == "__main__":
    main()
