#!/usr/bin/env bash
# Runs a Windows program under 64-bit Wine, for CTest and test discovery.
#   cmake/wine-run.sh PREFIX PROGRAM [ARGUMENTS...]
# PREFIX is the Wine prefix (created on first use). Every program of a run
# talks to one wine server, kept up for a minute after the last program exits;
# `WINEPREFIX=PREFIX TMPDIR=PREFIX.tmp wineserver -k` stops it at once (the
# server's socket is under TMPDIR). Carriage returns are
# removed from the program's output, so that tools reading it (test discovery,
# diffs) see Unix lines.
set -euo pipefail
prefix=$1
shift

export WINEPREFIX=$prefix
export WINEDEBUG=-all
# No Mono or Gecko: the prefix needs neither, and there is no network for them.
export WINEDLLOVERRIDES="mscoree,mshtml="
export TMPDIR=$prefix.tmp
mkdir -p "$TMPDIR"

wine=/usr/lib/wine/wine64
[ -x "$wine" ] || wine=$(command -v wine64 || command -v wine)

# Start the server (if none runs for the prefix yet) and create the prefix
# once; CTest may start several programs at the same time. The server and
# wineboot must not inherit the lock's descriptor, or the lock stays held.
mkdir -p "$prefix"
{
  flock 9
  wineserver -p60 </dev/null >/dev/null 2>&1 9>&- || true   # status 2: already running
  if [ ! -f "$prefix/.update-timestamp" ]; then
    "$wine" wineboot -i </dev/null >/dev/null 2>&1 9>&-
  fi
} 9>"$prefix.lock"

# The program's output goes through files, not pipes: Wine's own background
# processes (started by whichever program comes first) inherit the descriptors
# and would hold a pipe open for as long as the server runs.
out=$(mktemp "$TMPDIR/out.XXXXXX")
err=$(mktemp "$TMPDIR/err.XXXXXX")
trap 'rm -f "$out" "$err"' EXIT
set +e
"$wine" "$@" </dev/null >"$out" 2>"$err"
status=$?
# Now and then Wine fails to start a program with an internal error of its
# own start-up, before the program runs at all, saying so or leaving no word
# and no output (the programs run here all write something): that start is
# tried once more. A program that ran and failed is never run again.
if [ "$status" != 0 ] && { grep -q '^wine: failed to start' "$err" || [ ! -s "$out" -a ! -s "$err" ]; }; then
  reason=$(grep -m1 '^wine: failed to start' "$err" | tr -d '\r' || true)
  echo "note: Wine failed to start $1 (${reason:-status $status, no output}); starting it again" >&2
  "$wine" "$@" </dev/null >"$out" 2>"$err"
  status=$?
fi
set -e
tr -d '\r' <"$out"
tr -d '\r' <"$err" >&2
exit "$status"
