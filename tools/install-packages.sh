#!/usr/bin/env bash
# install-packages.sh PACKAGE...: installs the named Debian packages when run
# as root, saying which; otherwise prints the apt-get line to run and fails.
# Nothing to do without arguments. Used by the build and test scripts on a
# fresh machine; each caller passes only what it found missing.
set -euo pipefail
[ $# -gt 0 ] || exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages; run: sudo apt-get install $*" >&2
  exit 1
fi
echo "installing Debian packages: $*"
apt-get update -qq
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$@" </dev/null
echo "installed: $*"
