#!/usr/bin/env bash
# Compares the export table of the built library with the list of exports, and
# for the DLL also the DLLs it imports with the system DLLs it may use.
#   check_exports.sh elf NM LIBRARY EXPORTS
#   check_exports.sh pe OBJDUMP DLL EXPORTS ALLOWED_IMPORTS
# EXPORTS holds one name a line; ALLOWED_IMPORTS one DLL name a line (compared
# without regard to case, as Windows does). Exit status 0 when both agree.
set -euo pipefail
format=$1 tool=$2 library=$3 exports=$4
status=0

if [ "$format" = elf ]; then
  # Every defined dynamic symbol, whatever its type: data leaks count too.
  actual=$("$tool" -D --defined-only "$library" | awk 'NF == 3 { sub(/@.*/, "", $3); print $3 }' | sort)
else
  dump=$("$tool" -p "$library")
  # The names of "[Ordinal/Name Pointer] Table", up to the blank line after it.
  actual=$(awk '/\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                on && NF == 0 { on = 0 }
                on { sub(/^[ \t]*\[[ 0-9]+\][ \t]*/, ""); print }' <<<"$dump" | sort)
  imports=$(awk -F': ' '/DLL Name:/ { print tolower($2) }' <<<"$dump" | sort -u)
  allowed=$(tr 'A-Z' 'a-z' <"$5" | sed '/^$/d' | sort -u)
  extra=$(comm -23 <(echo "$imports") <(echo "$allowed"))
  if [ -n "$extra" ]; then
    echo "$library imports DLLs outside $5:" >&2
    echo "$extra" >&2
    status=1
  fi
fi

if ! diff -u --label "$exports" --label "exports of $library" <(sort "$exports") <(echo "$actual") >&2; then
  status=1
fi
[ "$status" = 0 ] && echo "$(wc -l <"$exports") exports as listed: $library"
exit "$status"
