#!/usr/bin/env bash
# install-packages.sh PACKAGE...: installs the named Debian packages when run
# as root, saying which; otherwise prints the apt-get line to run and fails.
# Nothing to do without arguments. Used by the build and test scripts on a
# fresh machine; each caller passes only what it found missing. Everything it
# and apt print goes to standard error: a caller's standard output is its own.
# Another apt-get or dpkg (on a fresh machine often one started at boot) is
# waited for, up to TRISTIM_APT_WAIT_SECONDS (default 300).
set -euo pipefail
[ $# -gt 0 ] || exit 0
exec >&2
if [ "$(id -u)" != 0 ]; then
  echo "missing packages; run: sudo apt-get install $*"
  exit 1
fi
wait_seconds=${TRISTIM_APT_WAIT_SECONDS:-300}
echo "installing Debian packages: $*"
# DPkg::Lock::Timeout covers dpkg's locks, not the package lists' lock that
# apt-get update takes, so the update is tried again while that is held.
deadline=$((SECONDS + wait_seconds))
until out=$(apt-get update -qq 2>&1); do
  echo "$out"
  if ! grep -q 'Could not get lock' <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
    echo "apt-get update failed"
    exit 1
  fi
  echo "another apt-get holds the package lists; trying again in 5 s (for up to $wait_seconds s in all)"
  sleep 5
done
[ -z "$out" ] || echo "$out"
echo "waiting up to $wait_seconds s for any other apt-get or dpkg to finish"
DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$wait_seconds" \
  install -y -qq --no-install-recommends "$@" </dev/null
echo "installed: $*"
