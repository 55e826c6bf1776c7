# Sourced by replay.sh and search.sh: fuzz_target NAME BUILD_DIR builds one
# fuzz target (preset fuzz) and sets what running it takes: fuzzer (its path),
# seeds (its checked-in corpus), options (its libFuzzer options) and
# summarise (a command reading the processes' logs, or empty).
fuzz_target() {
  local name=$1 build=$2
  case $name in
    exports)
      # Leak detection on (libFuzzer's default under AddressSanitizer); the
      # library chooses its block when it loads, so the environment says private.
      export TRISTIM_SHARED_BLOCK=private
      options=(-len_control=0 -detect_leaks=1)
      summarise=exports_calls ;;
    readers)
      options=()
      summarise= ;;
    *) echo "unknown fuzz target '$name' (exports or readers)" >&2; return 2 ;;
  esac
  cmake --preset fuzz -B "$build" >/dev/null
  cmake --build "$build" -j "$(nproc)" --target "${name}_fuzz"
  fuzzer=$PWD/$build/tests/fuzz/${name}_fuzz
  seeds=$PWD/tests/fuzz/corpus/$name
}

# exports_calls PROCESSES LOG...: sums the line each exports_fuzz process
# prints at exit,
#   exports_fuzz: N exported calls in M inputs: NAME n NAME n ...; before-Initialize n ...
# and fails when a process did not report or an export or case was never reached.
exports_calls() {
  local processes=$1
  shift
  cat "$@" | awk -v processes="$processes" '
    /^exports_fuzz: [0-9]+ exported calls/ {
      ++logs; total += $2; inputs += $6
      for (i = 8; i < NF; i += 2) { n[$i] += $(i + 1); if (!($i in seen)) { seen[$i] = 1; order[++names] = $i } }
    }
    END {
      if (logs != processes) { printf "exports fuzz: %d of %d processes reported\n", logs, processes; exit 1 }
      printf "exports fuzz: %d exported calls in %d inputs, %d process(es)\n", total, inputs, processes
      line = ""; missing = 0
      for (k = 1; k <= names; ++k) {
        line = line sprintf(" %s %d", order[k], n[order[k]])
        if (n[order[k]] == 0) missing = 1
      }
      print " " line
      if (missing) { print "exports fuzz: an export or case was never reached"; exit 1 }
    }'
}
