#!/usr/bin/env bash
# How the tristim program moves between its own source files on one run:
# a debug build (build/trace, -O0 -g -fno-inline, so that no function is
# inlined away; $TRISTIM_TRACE_FLAGS for others) is run under gdb with a
# breakpoint on the entry of every function defined in tools/tristim/*.cpp
# and *.h (the library, the standard library and nlohmann are not traced).
# Each breakpoint notes its function and file and lets the program go on.
# From that sequence of entries:
#   entries   how many function entries
#   files     how many distinct files they are in
#   returns   how many times the sequence moves into a file it has already
#             been in, other than the file of the entry just before
# and the same for the entries of the .cpp files alone (as if every function
# of a header were inlined). The runs: `tristim xyz FILE --observer 1931
# --illuminant D65 --csv --reference paper` on a one-sample and a five-sample
# file (10 nm, 380..780 nm, a sample per row; "paper" is the first).
#   bench/trace.sh [-- MORE...]   MORE: further options for both runs
#                                 (--threads 1: one thread's sequence)
# The files, the function list and the sequences (file<TAB>function a line)
# are kept in build/trace/results ($TRISTIM_TRACE_BUILD/results).
set -euo pipefail
cd "$(dirname "$0")/.."
[ "${1:-}" = "--" ] && shift
more=("$@")

build=${TRISTIM_TRACE_BUILD:-build/trace}
out=$build/results
export LC_ALL=C TRISTIM_SHARED_BLOCK=private
# A fixed load address (-no-pie): the breakpoints are set at the addresses nm
# gives before the program runs.
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DTRISTIM_BUILD_TESTS=OFF \
  -DCMAKE_CXX_FLAGS="${TRISTIM_TRACE_FLAGS:--O0 -g -fno-inline}" -DCMAKE_EXE_LINKER_FLAGS=-no-pie >/dev/null
cmake --build "$build" -j 8 --target tristim_cli >/dev/null
mkdir -p "$out"
program=$build/tools/tristim/tristim
source_dir=$(pwd)/tools/tristim

# Every function of the program's own files: "address<TAB>file<TAB>name", one
# line per address (nm lists a function under each of its aliases).
nm -C -l --defined-only "$program" |
  awk -v dir="$source_dir/" '
    $2 ~ /^[TtWw]$/ {
      tab = index($0, "\t"); if (!tab) next
      where = substr($0, tab + 1); sub(/:[0-9]+$/, "", where)
      if (index(where, dir) != 1 || substr(where, length(dir) + 1) ~ /\//) next
      if (where !~ /\.(cpp|h)$/ || seen[$1]++) next
      name = substr($0, 20, tab - 20)
      print $1 "\t" substr(where, length(dir) + 1) "\t" name
    }' >"$out/functions.tsv"

cat >"$out/trace.py" <<'EOF'
import gdb

class Entry(gdb.Breakpoint):
    def __init__(self, address, where, name, log):
        super().__init__("*0x" + address, internal=True)
        self.where, self.name, self.log = where, name, log
    def stop(self):
        self.log.write(self.where + "\t" + self.name + "\n")
        return False

log = open(gdb.convenience_variable("log").string(), "w")
for line in open(gdb.convenience_variable("functions").string()):
    address, where, name = line.rstrip("\n").split("\t", 2)
    Entry(address, where, name, log)
gdb.execute("run")
log.close()
EOF

# A file of N samples, a sample per row, 4 decimals; the first is "paper".
samples() {
  local names=(paper cyan magenta yellow black) n=$2
  {
    printf 'name'; for ((nm = 380; nm <= 780; nm += 10)); do printf ',%d' "$nm"; done; echo
    for ((s = 0; s < n; ++s)); do
      printf '%s' "${names[s]}"
      for ((nm = 380; nm <= 780; nm += 10)); do printf ',0.%04d' $(((nm * 37 + s * 1931) % 9000 + 500)); done
      echo
    done
  } >"$1"
}

# "E entries across F files, R returns" of the entries (file<TAB>function) on stdin.
count() {
  awk -F'\t' '
    { ++entries; if (!($1 in seen)) { seen[$1] = 1; ++files } else if ($1 != previous) ++returns
      previous = $1 }
    END { printf "%d entries across %d files, %d returns", entries, files, returns + 0 }'
}

echo "traced: $(wc -l <"$out/functions.tsv") functions in $(cut -f2 "$out/functions.tsv" | sort -u | wc -l) files of tools/tristim"
for n in 1 5; do
  file=$out/samples-$n.csv
  samples "$file" "$n"
  gdb -batch -nx -ex "set \$functions = \"$out/functions.tsv\"" -ex "set \$log = \"$out/entries-$n.tsv\"" \
      -ex "set confirm off" -ex "source $out/trace.py" \
      --args "$program" xyz "$file" --observer 1931 --illuminant D65 --csv --reference paper "${more[@]}" >"$out/run-$n.txt" 2>&1 ||
    { echo "gdb failed: see $out/run-$n.txt" >&2; exit 1; }
  grep -q 'exited normally' "$out/run-$n.txt" ||
    { echo "the program did not exit with status 0: see $out/run-$n.txt" >&2; exit 1; }
  echo "$n sample(s): $(count <"$out/entries-$n.tsv"); in the .cpp files alone:" \
    "$(grep -P '^[^\t]*\.cpp\t' "$out/entries-$n.tsv" | count)"
done
