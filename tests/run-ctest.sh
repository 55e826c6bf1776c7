#!/usr/bin/env bash
# run-ctest.sh CTEST-ARGUMENTS...: runs ctest and fails when a test was
# skipped: a skip means a prerequisite is missing, which the test command must
# install, not pass over. TRISTIM_SKIP_TESTS='<regex>' leaves the matching
# tests out instead (ctest -E), for when a skip is wanted.
set -euo pipefail
log=$(mktemp)
trap 'rm -f "$log"' EXIT
exclude=()
[ -z "${TRISTIM_SKIP_TESTS:-}" ] || exclude=(-E "$TRISTIM_SKIP_TESTS")
ctest "$@" ${exclude[@]+"${exclude[@]}"} | tee "$log"
if grep -q '(Skipped)$' "$log"; then
  echo "skipped tests (something they need is missing; TRISTIM_SKIP_TESTS='<regex>' leaves tests out):" >&2
  grep '(Skipped)$' "$log" >&2
  exit 1
fi
