#!/usr/bin/env bash
# Builds the libFuzzer targets in build-fuzz and runs each for SECONDS seconds on a copy of its
# committed seed corpus; fails when any target crashes. Needs clang-14 and libclang-rt-14-dev
# (scripts/install-deps.sh).
#   scripts/fuzz.sh SECONDS
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ] || ! [[ $1 =~ ^[1-9][0-9]*$ ]]; then
  echo "usage: $0 SECONDS" >&2
  exit 2
fi
seconds=$1
targets=(fuzz_receive fuzz_ini fuzz_dataset fuzz_format fuzz_rtf fuzz_result fuzz_plan)

bash scripts/configure.sh fuzz
cmake --build --preset fuzz -j 2 --target "${targets[@]}"

# The fuzzers add what they learn to the corpus they run on; the committed seeds stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
artifacts=build-fuzz/artifacts
mkdir -p "$artifacts"

# As strict as the sanitizer run of the tests: string functions checked over their whole argument.
export ASAN_OPTIONS=detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=print_stacktrace=1

# One target a core at a time: each runs its seconds whatever else runs.
run_target() {  # target
  local target=$1 dictionary=()
  cp -r "fuzz/corpus/$target" "$work/$target"
  if [ -f "fuzz/$target.dict" ]; then dictionary=(-dict="fuzz/$target.dict"); fi
  if ! "build-fuzz/fuzz/$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$target-" "${dictionary[@]}" \
      "$work/$target" > "$work/$target.log" 2>&1; then
    touch "$work/$target.crashed"
  fi
}

jobs=$(nproc)
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  run_target "$target" &
done
wait

failed=()
for target in "${targets[@]}"; do
  echo "== $target: ${seconds} s"
  if [ -e "$work/$target.crashed" ]; then
    failed+=("$target")
    cat "$work/$target.log"
  fi
  grep -E '^(Done|stat::number_of_executed_units|stat::peak_rss_mb)|cov:.*DONE|DONE ' \
    "$work/$target.log" | tail -n 4 || true
done

if [ ${#failed[@]} -gt 0 ]; then
  echo "Crashed: ${failed[*]} (inputs in $artifacts/)" >&2
  exit 1
fi
echo "All fuzz targets ran ${seconds} s without a crash."
