#!/usr/bin/env bash
# Tests of the Python and C# bindings against a built Linux library:
#   bindings/run-tests.sh [BUILD_DIR]     default build/dev (the dev preset of tests/run.sh)
# Uses BUILD_DIR/libtristim.so.1 and the tristim program BUILD_DIR/tools/tristim/tristim.
# Installs the Python package into a virtual environment without network and
# runs its pytest suite there; builds Tristim.dll and the sample with Mono's mcs
# and runs the sample's checks against the tristim program's results. Works in
# build/bindings/. Prints how long each part took.
set -euo pipefail
cd "$(dirname "$0")/.."

build=$(cd "${1:-build/dev}" && pwd)
lib=$build/libtristim.so.1
program=$build/tools/tristim/tristim
for f in "$lib" "$program"; do
  [ -e "$f" ] || { echo "bindings/run-tests.sh: $f is missing; build the dev preset first" >&2; exit 1; }
done
out=$PWD/build/bindings
python=${PYTHON:-/usr/bin/python3}  # Debian's, which sees python3-pytest and python3-matplotlib
# Every process of the tests gets a block of its own, unless a test shares one on purpose.
export TRISTIM_SHARED_BLOCK=private PYTHONDONTWRITEBYTECODE=1
rm -rf "$out"
mkdir -p "$out/dotnet"

started=$SECONDS
# A copy of the sources, so that the build leaves nothing in the tree.
cp -r bindings/python "$out/src"
"$python" -m venv --system-site-packages "$out/venv"
"$out/venv/bin/pip" install --quiet --no-index --no-build-isolation "$out/src"
# The tests from the tree, the package as installed (the working directory
# keeps the sources off the import path).
tests=$PWD/bindings/python/tests
(cd "$out" && TRISTIM_LIBRARY=$lib TRISTIM_PROGRAM=$program \
  "$out/venv/bin/python" -m pytest -q -p no:cacheprovider "$tests")
echo "== Python binding tests: took $((SECONDS - started)) s"

started=$SECONDS
mcs -warnaserror -target:library -out:"$out/dotnet/Tristim.dll" bindings/dotnet/Tristim.cs
cp bindings/dotnet/Tristim.dll.config "$out/dotnet/"
mcs -warnaserror -r:"$out/dotnet/Tristim.dll" -out:"$out/dotnet/Sample.exe" bindings/dotnet/Sample.cs
"$program" whitepoint --observer 1931 --illuminant D65 --csv >"$out/dotnet/whitepoint.csv"
"$program" weights --observer 1931 --illuminant D65 --csv >"$out/dotnet/weights.csv"
(cd "$out/dotnet" && LD_LIBRARY_PATH=$build mono Sample.exe &&
  LD_LIBRARY_PATH=$build mono Sample.exe --check whitepoint.csv weights.csv)
echo "== C# binding tests: took $((SECONDS - started)) s"
