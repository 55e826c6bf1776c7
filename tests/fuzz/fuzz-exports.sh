#!/usr/bin/env bash
# Builds exports_fuzz (preset fuzz) and runs it on every core for
# TRISTIM_FUZZ_SECONDS (default 90), from the checked-in seeds and the corpus
# that earlier runs left in BUILD_DIR/exports-corpus. Prints the exported
# calls the workers made, in all and per export; fails when a worker found a
# fault (its input and log stay in BUILD_DIR) or an export was never reached.
#   tests/fuzz/fuzz-exports.sh [BUILD_DIR]     (default build/fuzz)
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/fuzz}
seconds=${TRISTIM_FUZZ_SECONDS:-90}
workers=$(nproc)
cmake --preset fuzz -B "$build" >/dev/null
cmake --build "$build" -j "$workers" --target exports_fuzz

fuzzer=$PWD/$build/tests/fuzz/exports_fuzz
seeds=$PWD/tests/fuzz/corpus/exports
mkdir -p "$build/exports-corpus"
rm -f "$build"/fuzz-*.log
# Each worker writes fuzz-N.log in the current directory. Leak detection is
# on (libFuzzer's default under AddressSanitizer); blocks are private.
if ! (cd "$build" && TRISTIM_SHARED_BLOCK=private "$fuzzer" -jobs="$workers" -workers="$workers" \
    -max_total_time="$seconds" -len_control=0 -detect_leaks=1 -print_final_stats=1 \
    -artifact_prefix=./exports- exports-corpus "$seeds" >exports-fuzz.log 2>&1); then
  for log in "$build"/fuzz-*.log; do
    grep -q -E '^==[0-9]+==ERROR|^exports_fuzz: [a-z]|^SUMMARY' "$log" && tail -n 60 "$log" >&2
  done
  echo "the exports fuzzer found a fault (input and log in $build/)" >&2
  exit 1
fi

# Every worker prints one line at exit:
#   exports_fuzz: N exported calls in M inputs: NAME n NAME n ...; before-Initialize n ...
cat "$build"/fuzz-*.log | awk -v workers="$workers" -v seconds="$seconds" '
  /^exports_fuzz: [0-9]+ exported calls/ {
    ++logs; total += $2; inputs += $6
    for (i = 8; i < NF; i += 2) { n[$i] += $(i + 1); if (!($i in seen)) { seen[$i] = 1; order[++names] = $i } }
  }
  END {
    if (logs != workers) { printf "exports fuzz: %d of %d workers reported\n", logs, workers; exit 1 }
    printf "exports fuzz: %d exported calls in %d inputs, %d workers, %d s\n", total, inputs, workers, seconds
    line = ""; missing = 0
    for (k = 1; k <= names; ++k) {
      line = line sprintf(" %s %d", order[k], n[order[k]])
      if (n[order[k]] == 0) missing = 1
    }
    print " " line
    if (missing) { print "exports fuzz: an export or case was never reached"; exit 1 }
  }'
