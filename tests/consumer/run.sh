#!/usr/bin/env bash
# The packaging step of the test command: builds the release files
# (tools/package.sh), checks them, and builds and runs a downstream host of
# each way tristim is delivered; every host prints the D65 / 2° white point
# and checks it (whitepoint.c). Nothing is installed into the machine: the
# Debian packages are unpacked with dpkg -x into a temporary directory.
# Build trees: build/pkg-*; Wine prefix build/pkg-wine/wine.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$PWD

need=()
command -v lintian >/dev/null || need+=(lintian)
command -v pkg-config >/dev/null || need+=(pkgconf)
command -v clang >/dev/null || need+=(clang)
command -v ld.lld >/dev/null || need+=(lld)
command -v llvm-readobj >/dev/null || need+=(llvm)
command -v unzip >/dev/null || need+=(unzip)
command -v x86_64-w64-mingw32-gcc-posix >/dev/null || need+=(gcc-mingw-w64-x86-64-posix)
[ -x /usr/lib/wine/wine64 ] || need+=(wine64)
command -v wineserver >/dev/null || need+=(wine)
bash tools/install-packages.sh ${need[@]+"${need[@]}"}

bash tools/package.sh

version=$(sed -n 's/^project(tristim VERSION \([0-9.]*\).*/\1/p' CMakeLists.txt)
major=${version%%.*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The hosts below use a block of their own, not the user's.
export TRISTIM_SHARED_BLOCK=private
fail() { echo "FAILED: $*" >&2; exit 1; }
jobs=$(nproc)
cflags="-Wall -Wextra -Wpedantic -Werror"

echo "== lintian"
lintian --fail-on error dist/*.deb 2>&1 | grep -v '^running with root privileges' || true
lintian --fail-on error dist/*.deb >/dev/null 2>&1 || fail "lintian reports errors"

# cmake_consumer PREFIX BUILD: builds tests/consumer against the CMake package
# under PREFIX and runs it.
cmake_consumer() {
  cmake -S tests/consumer -B "$2" -G Ninja -DCMAKE_PREFIX_PATH="$1" -DCMAKE_C_FLAGS="$cflags" >/dev/null
  cmake --build "$2" >/dev/null
  "$2/whitepoint"
}
# pkgconfig_consumer PKG_CONFIG_DIR OUTPUT [PKG-CONFIG-OPTION...]: builds
# whitepoint.c with pkg-config and runs it.
pkgconfig_consumer() {
  local dir=$1 out=$2 flags libdir pc_version
  shift 2
  flags=$(PKG_CONFIG_PATH=$dir pkg-config "$@" --cflags --libs tristim)
  libdir=$(PKG_CONFIG_PATH=$dir pkg-config "$@" --variable=libdir tristim)
  pc_version=$(PKG_CONFIG_PATH=$dir pkg-config --modversion tristim)
  # shellcheck disable=SC2086  # the flags are words
  cc $cflags -DTRISTIM_EXPECTED_VERSION="\"$pc_version\"" tests/consumer/whitepoint.c $flags -o "$out"
  LD_LIBRARY_PATH=$libdir "$out"
}

echo "== consumers of cmake --install"
linux=build/pkg-linux
cmake -S . -B "$linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTRISTIM_BUILD_TESTS=OFF >/dev/null
cmake --build "$linux" -j "$jobs" >/dev/null
cmake --install "$linux" --prefix "$work/prefix" >/dev/null
if grep -rl -e "$root" -e "$work" "$work/prefix"; then fail "the installed files above hold absolute paths"; fi
cmake_consumer "$work/prefix" "$work/cmake-prefix"
pkgconfig_consumer "$work/prefix/lib/pkgconfig" "$work/pc-prefix"

echo "== consumers of the Debian packages (dpkg -x, not installed)"
for d in dist/*.deb; do dpkg -x "$d" "$work/debs"; done
[ -f "$work/debs/usr/share/doc/libtristim$major/README.Debian" ] ||
  fail "libtristim$major has no README.Debian (how to remove the per-user block that stays)"
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
cmake_consumer "$work/debs/usr" "$work/cmake-debs"
# The system package's tristim.pc names /usr, whose directories pkg-config
# leaves out; unpacked here, its prefix is moved to where the files are.
debs_pc=$work/debs/usr/lib/$multiarch/pkgconfig
debs_flags=$(PKG_CONFIG_PATH=$debs_pc pkg-config --cflags --libs tristim | xargs)
[ "$debs_flags" = "-ltristim" ] || fail "the package's tristim.pc gives '$debs_flags', not -ltristim"
echo "   pkg-config --cflags --libs tristim: $debs_flags"
pkgconfig_consumer "$debs_pc" "$work/pc-debs" --define-variable=prefix="$work/debs/usr"

echo "== the packaged library gives the Release build's results, bit for bit"
# The packages are built with Debian's compiler flags; the parity dump of the
# build tree's library and of the packaged one must not differ.
"$linux/tools/dump/tristim-dump" >"$work/dump-build.txt"
LD_LIBRARY_PATH=$work/debs/usr/lib/$multiarch ldd "$linux/tools/dump/tristim-dump" | grep -F "$work/debs/" >/dev/null ||
  fail "the dump does not load the packaged library"
LD_LIBRARY_PATH=$work/debs/usr/lib/$multiarch "$linux/tools/dump/tristim-dump" >"$work/dump-package.txt"
cmp "$work/dump-build.txt" "$work/dump-package.txt" || fail "the packaged library's results differ"
echo "   $(wc -l <"$work/dump-build.txt") values and records identical"

echo "== one version everywhere: $version"
check_version() {  # WHAT FOUND
  [ "$2" = "$version" ] || fail "$1 says '$2', CMakeLists.txt $version"
  echo "   $1: $2"
}
header() { sed -n "s/^#define TRISTIM_VERSION_$1 \([0-9]*\)$/\1/p" include/tristim.h; }
check_version "tristim.h" "$(header MAJOR).$(header MINOR).$(header RELEASE)"
soname=$(readelf -d "$work/debs/usr/lib/$multiarch/libtristim.so.$version" | sed -n 's/.*SONAME.*\[\(.*\)\]/\1/p')
[ "$soname" = "libtristim.so.$major" ] || fail "SONAME $soname, expected libtristim.so.$major"
echo "   SONAME: $soname"
check_version "tristim.pc" "$(PKG_CONFIG_PATH=$work/prefix/lib/pkgconfig pkg-config --modversion tristim)"
check_version "tristimConfigVersion.cmake" \
  "$(sed -n 's/^set(PACKAGE_VERSION "\(.*\)")$/\1/p' "$work/prefix/lib/cmake/tristim/tristimConfigVersion.cmake")"
for p in "libtristim$major" libtristim-dev tristim-tools; do
  check_version "package $p" "$(dpkg-deb -f dist/"${p}_${version}"_*.deb Version)"
done
check_version "debian/changelog" "$(dpkg-parsechangelog -l debian/changelog -S Version)"
check_version "tristim --version (cmake --install)" "$("$work/prefix/bin/tristim" --version | sed -n 's/^tristim //p')"
check_version "tristim --version (package)" \
  "$(LD_LIBRARY_PATH=$work/debs/usr/lib/$multiarch "$work/debs/usr/bin/tristim" --version | sed -n 's/^tristim //p')"
check_version "tristim(1)" "$(sed -n 's/^\.TH TRISTIM 1 "[^"]*" "tristim \([^"]*\)".*/\1/p' tools/tristim/tristim.1)"
[ -f "dist/tristim-$version-win64.zip" ] || fail "no dist/tristim-$version-win64.zip"
echo "   archive: tristim-$version-win64.zip"

echo "== tristim.lib: the 16 exports as short-import members"
unzip -q "dist/tristim-$version-win64.zip" -d "$work/win"
win=$work/win/tristim-$version-win64
# Each short-import member of a DLL's import library reads
#   Format: COFF-import-file  Type: code  Name type: name  Symbol: __imp_F  Symbol: F
llvm-readobj "$win/lib/tristim.lib" | awk '
  /^File: /            { member = $2; short = 0; code = 0; plain = 0 }
  /^Format: COFF-import-file/ { short = 1 }
  /^Type: code/        { code = 1 }
  /^Name type: name/   { plain = 1 }
  /^Symbol: / && $2 !~ /^__imp_/ && short && code && plain && member == "tristim.dll" { print $2 }
' | sort >"$work/lib-exports.txt"
if ! diff -u <(sort api/exports.txt) "$work/lib-exports.txt"; then
  fail "tristim.lib does not import exactly the exports of api/exports.txt by plain name"
fi
echo "   $(wc -l <"$work/lib-exports.txt") short-import members, by name, from tristim.dll"

echo "== Windows consumers of the archive, under Wine"
gcc_libs=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-libgcc-file-name)")
define="-DTRISTIM_EXPECTED_VERSION=\"$version\""
# shellcheck disable=SC2086
clang --target=x86_64-w64-mingw32 -fuse-ld=lld $cflags "$define" -I"$win/include" \
  tests/consumer/whitepoint.c "$win/lib/tristim.lib" -L"$gcc_libs" -lversion -o "$win/bin/whitepoint-lld.exe"
# shellcheck disable=SC2086
x86_64-w64-mingw32-gcc-posix $cflags "$define" -I"$win/include" tests/consumer/whitepoint.c \
  -L"$win/lib" -ltristim -lversion -o "$win/bin/whitepoint-mingw.exe"
wine_prefix=$root/build/pkg-wine/wine
mkdir -p "$(dirname "$wine_prefix")"
stop_wine() { WINEPREFIX=$wine_prefix TMPDIR=$wine_prefix.tmp wineserver -k 2>/dev/null || true; }
trap 'stop_wine; rm -rf "$work"' EXIT
for exe in whitepoint-lld whitepoint-mingw; do
  x86_64-w64-mingw32-objdump -p "$win/bin/$exe.exe" | grep 'DLL Name: tristim.dll' >/dev/null ||
    fail "$exe.exe does not import tristim.dll"
  echo "-- $exe.exe"
  bash cmake/wine-run.sh "$wine_prefix" "$win/bin/$exe.exe"
done
check_version "tristim.exe --version" \
  "$(bash cmake/wine-run.sh "$wine_prefix" "$win/bin/tristim.exe" --version | sed -n 's/^tristim //p')"
echo "== packages and consumers passed"
