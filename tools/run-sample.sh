#!/usr/bin/env bash
# Builds the library and the tristim program (release preset) and prints X, Y,
# Z, x, y and CIE L*a*b* of the CIE test-colour samples bundled in
# data/published/samples, under D65, the CIE 1931 2° observer and 10 nm
# weights. Installs what a fresh Debian 12 machine lacks when run as root;
# otherwise says what to install.
#   tools/run-sample.sh                 the sample, D65, 2°, pitch 10
#   tools/run-sample.sh --pitch 1       extra arguments go to "tristim xyz"
#   TRISTIM_BUILD_DIR=dir tools/run-sample.sh
#                                       build in dir instead of build/release
set -euo pipefail
cd "$(dirname "$0")/.."

need=()
command -v cmake >/dev/null || need+=(cmake)
command -v ninja >/dev/null || need+=(ninja-build)
command -v g++ >/dev/null || need+=(g++)
# Little CMS is the tests' second CGATS reader; the tristim program writes JSON with nlohmann-json.
[ -f /usr/include/lcms2.h ] || need+=(liblcms2-dev)
[ -f /usr/include/nlohmann/json.hpp ] || need+=(nlohmann-json3-dev)
# The release preset configures the tests as well, which need GoogleTest.
if command -v dpkg-query >/dev/null; then
  dpkg-query -W -f='${Status}' libgtest-dev 2>/dev/null | grep -q 'ok installed' || need+=(libgtest-dev)
fi
bash tools/install-packages.sh ${need[@]+"${need[@]}"}

# Quiet while it works; the whole log when a step fails.
run() {
  local log
  log=$("$@" 2>&1) || { printf '%s\n' "$log" >&2; echo "failed: $*" >&2; exit 1; }
}
echo "building the library and tools/tristim ..." >&2
if [ -n "${TRISTIM_BUILD_DIR:-}" ]; then
  build=$TRISTIM_BUILD_DIR
  run cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
  run cmake --build "$build" --target tristim_cli
else
  build=build/release
  run cmake --preset release
  run cmake --build --preset release --target tristim_cli
fi

"$build/tools/tristim/tristim" xyz data/published/samples/cie_tcs_5nm.csv \
  --observer 1931 --illuminant D65 --pitch 10 "$@"
