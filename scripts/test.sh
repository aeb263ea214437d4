#!/usr/bin/env bash
# Builds QuorinMet and runs all its tests: the programs and the package as built for use, then
# every test under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."

# Each step's end with the seconds since the start, so a slow run shows what took the time.
step_done() { echo "== test.sh: $1 done after ${SECONDS} s"; }

bash scripts/install-deps.sh
step_done "packages"

# The number tests run under a German locale too, to prove "." stays the decimal point.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  run_as_root=()
  if [ "$(id -u)" -ne 0 ]; then run_as_root=(sudo); fi
  "${run_as_root[@]}" localedef -i de_DE -f UTF-8 de_DE.UTF-8
fi

bash scripts/check-format.sh
step_done "format check"

# The build as used, with warnings as errors: the programs, the benchmarks and the package,
# without the line tables (see CMakePresets.json), which nothing here reads. The tests are built
# once, in the sanitizer build below.
jobs=$(nproc)
bash scripts/configure.sh ci
cmake --build --preset ci -j "$jobs"
# The .deb, unpacked into a scratch root, started against the simulator on the installed layout.
step_done "build as used"
bash scripts/package-smoke.sh build
step_done "package smoke test"

# The sanitizer build, where all tests run: with the sanitizers -Og compiles in about two thirds
# of the time -O1 takes and runs the tests as quickly; line tables suffice for the reports; the
# benchmarks, which measure speed, are left out.
bash scripts/configure.sh sanitizers
cmake --build --preset sanitizers -j "$jobs"
step_done "sanitizer build"
# LeakSanitizer skips the leaks of the libraries in tests/lsan.supp and keeps two frames per
# allocation, so that those suppressions never hide a leak of ours (see the file). Most tests
# wait on a pseudo-terminal, a child program or a clock, so twice as many run as there are cores.
ASAN_OPTIONS=detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:strict_string_checks=1 \
LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp:malloc_context_size=2" \
UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --preset sanitizers -j "$((jobs * 2))"
step_done "tests"

# Each fuzz target for a few seconds on its committed corpus, so a regression shows here. (Run
# beside the tests instead, both took longer: the sanitizer build's tests need the cores too.)
bash scripts/fuzz.sh 3
step_done "fuzzing"
