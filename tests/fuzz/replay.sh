#!/usr/bin/env bash
# Runs one fuzz target the same way every time: its checked-in corpus
# (corpus/NAME/), then a fixed number of inputs mutated from it with a fixed
# seed, in one process. New inputs go to a temporary folder removed at the
# end, so no run reads what an earlier one left, and two runs print the same
# coverage. Fails when an input breaks a check (the input and the log stay in
# BUILD_DIR as NAME-crash-* and NAME-replay.log) or, for exports, when an
# export was never called. tests/run.sh runs both; search.sh searches further.
#   tests/fuzz/replay.sh exports|readers [BUILD_DIR]     (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."
. tests/fuzz/targets.sh

name=${1:?usage: tests/fuzz/replay.sh exports|readers [BUILD_DIR]}
build=${2:-build/fuzz}
fuzz_target "$name" "$build"
# About a minute each on the development machine.
case $name in
  exports) runs=20000 ;;
  readers) runs=1000000 ;;
esac
log=$build/$name-replay.log
found=$(mktemp -d)
trap 'rm -rf "$found"' EXIT
# What would make two runs differ: -use_cmp=0, as the operands of the
# comparisons the readers make include addresses, which differ from process to
# process, and mutations built from them would differ too; -reload=0, as
# libFuzzer would otherwise read the folder again every second and run anew
# the shortened inputs it wrote there, so that the count of runs followed the
# machine's speed. (The fuzz preset also leaves out coverage of stack depth,
# which varies with the stack's alignment.)
if ! "$fuzzer" -runs="$runs" -seed=1 -use_cmp=0 -reload=0 "${options[@]}" -print_final_stats=1 \
    -artifact_prefix="$build/$name-" "$found" "$seeds" >"$log" 2>&1; then
  tail -n 60 "$log" >&2
  echo "the $name fuzzer found a fault (input and log in $build/)" >&2
  exit 1
fi
# Coverage and what the run added: the same on every run (speed and memory are not).
sed -n -E 's/^#[0-9]+[[:space:]]+DONE[[:space:]]+(cov: [0-9]+ ft: [0-9]+ corp: [^ ]+).*/'"$name"' fuzz: \1/p' "$log"
grep -E '^stat::(number_of_executed_units|new_units_added)' "$log"
[ -z "$summarise" ] || "$summarise" 1 "$log"
