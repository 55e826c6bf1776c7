#!/usr/bin/env bash
# Builds tristim and runs every test: the Linux suite, the same suite under
# AddressSanitizer and UndefinedBehaviorSanitizer, then under ThreadSanitizer,
# fuzzing of the exports, then the Windows DLL and its suite under Wine.
# Installs what a fresh Debian 12 machine lacks when run as root; otherwise
# says what to install. Prints how long each step took.
#   tests/run.sh             everything
#   tests/run.sh --linux     the Linux builds only
set -euo pipefail
cd "$(dirname "$0")/.."

run_start=$SECONDS
# step NAME COMMAND...: runs one step of the test command and says how long it took.
step() {
  local name=$1 started=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: took $((SECONDS - started)) s"
}

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
command -v valgrind >/dev/null || need+=(valgrind)
command -v clang++ >/dev/null || need+=(clang)
[ -n "$(find /usr/lib/llvm-*/lib/clang -name 'libclang_rt.fuzzer-x86_64.a' 2>/dev/null)" ] || need+=(libclang-rt-dev)
[ -f /usr/lib/x86_64-linux-gnu/cmake/GTest/GTestConfig.cmake ] || need+=(libgtest-dev)
[ -d /usr/src/googletest ] || need+=(googletest)
[ -f /usr/include/benchmark/benchmark.h ] || need+=(libbenchmark-dev)
# localedef needs the locale sources to build de_DE.UTF-8 for the locale test.
[ -f /usr/share/i18n/locales/de_DE ] || need+=(locales)
# The bindings' tests: Debian's Python with pytest, matplotlib and venv; Mono.
/usr/bin/python3 -c 'import pytest, matplotlib' 2>/dev/null || need+=(python3-pytest python3-matplotlib)
dpkg -s python3-venv >/dev/null 2>&1 || need+=(python3-venv)
command -v mcs >/dev/null || need+=(mono-mcs)
command -v mono >/dev/null || need+=(mono-runtime)
step "packages" bash tools/install-packages.sh ${need[@]+"${need[@]}"}

jobs=$(nproc)
# build_and_test PRESET: configures, builds and runs the suite of one preset.
build_and_test() {
  cmake --preset "$1" >/dev/null
  cmake --build --preset "$1" -j "$jobs"
  bash tests/run-ctest.sh --preset "$1" -j "$jobs"
}
for preset in dev asan tsan; do
  step "$preset build and tests" build_and_test "$preset"
done
step "bindings: Python and C#" bash bindings/run-tests.sh build/dev

fuzz_exports() {
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  mkdir -p build/fuzz/corpus
  # libFuzzer exits non-zero when it finds a fault, and keeps the input beside its log.
  if ! build/fuzz/tests/fuzz/exports_fuzz -max_total_time="${TRISTIM_FUZZ_SECONDS:-60}" \
      -artifact_prefix=build/fuzz/ -print_final_stats=1 build/fuzz/corpus >build/fuzz/fuzz.log 2>&1; then
    tail -n 60 build/fuzz/fuzz.log >&2
    echo "the fuzzer found a fault (input and log in build/fuzz/)" >&2
    return 1
  fi
  grep -E '^(Done|stat::number_of_executed_units)' build/fuzz/fuzz.log
}
step "fuzzing the exports" fuzz_exports
step "benchmark suite, smoke run" bash bench/run.sh --smoke

if [ "${1:-}" != "--linux" ] && [ -x .ci/windows.sh ]; then
  step "packages and their consumers" bash tests/consumer/run.sh
  step "windows" .ci/windows.sh
fi
echo "== all steps passed in $((SECONDS - run_start)) s"
