#!/usr/bin/env bash
# Searches for faults with one fuzz target, on every core for SECONDS (default
# 600), from the checked-in corpus and what earlier searches kept in
# BUILD_DIR/search-NAME/corpus. Not part of tests/run.sh, whose fuzzing steps
# (replay.sh) give the same result on every run. When a worker breaks a check,
# prints the input and how to replay it: once the fault is fixed, the input
# goes into tests/fuzz/corpus/NAME/, so that every run replays it.
#   tests/fuzz/search.sh exports|readers [SECONDS] [BUILD_DIR]   (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/fuzz/targets.sh

name=${1:?usage: tests/fuzz/search.sh exports|readers [SECONDS] [BUILD_DIR]}
seconds=${2:-600}
build=${3:-build/fuzz}
workers=$(nproc)
fuzz_target "$name" "$build"
dir=$PWD/$build/search-$name
mkdir -p "$dir/corpus"
rm -f "$dir"/fuzz-*.log
echo "searching with ${name}_fuzz on $workers cores for $seconds s (logs in $dir)"
# Each worker writes fuzz-N.log in the current directory.
if (cd "$dir" && "$fuzzer" -jobs="$workers" -workers="$workers" -max_total_time="$seconds" \
    "${options[@]}" -print_final_stats=1 -artifact_prefix="$dir/" corpus "$seeds" >search.log 2>&1); then
  [ -z "$summarise" ] || "$summarise" "$workers" "$dir"/fuzz-*.log
  echo "nothing found; the corpus grew to $(ls "$dir/corpus" | wc -l) inputs"
  exit 0
fi
for log in "$dir"/fuzz-*.log; do
  grep -q -E '^==[0-9]+==ERROR|^[a-z_]+_fuzz: [a-z]|^SUMMARY' "$log" && tail -n 40 "$log"
done
echo
echo "the $name fuzzer found a fault; the inputs:"
for input in "$dir"/crash-* "$dir"/leak-* "$dir"/timeout-* "$dir"/oom-*; do
  [ -e "$input" ] || continue
  echo "  $input"
  echo "    replay: $fuzzer $input"
done
echo "once fixed, commit each as tests/fuzz/corpus/$name/regression_<what it holds>"
exit 1
