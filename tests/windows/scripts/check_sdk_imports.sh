#!/usr/bin/env bash
# Wine resolves a missing import only when it is first called, so the binding to
# the player SDK is checked on the binaries themselves.
# usage: check_sdk_imports.sh OBJDUMP WRAPPER_DLL SDK_DLL ENTRIES_FILE
# Fails unless WRAPPER_DLL imports from MirelPlayer.dll exactly the decorated
# names of ENTRIES_FILE, by name, and SDK_DLL exports every one of them.
set -uo pipefail
objdump=$1 wrapper=$2 sdk=$3 entries=$4
fail=0

want=$(grep -E '^[A-Za-z]' "$entries" | awk '{print $2}' | sort)
[ "$(printf '%s\n' "$want" | wc -l)" = 6 ] || { echo "$entries: want six entries"; exit 1; }

dump=$("$objdump" -p "$wrapper") || { echo "objdump failed on $wrapper"; exit 1; }
# The import block of MirelPlayer.dll: rows "vma hint name" up to the blank line.
imports=$(printf '%s\n' "$dump" | awk '
  /DLL Name: / { inside = (tolower($3) == "mirelplayer.dll"); next }
  inside && /^[[:space:]]*$/ { inside = 0 }
  inside && NF >= 3 && $1 ~ /^[0-9a-f]+$/ { print $3 }' | sort)
if [ "$imports" != "$want" ]; then
  echo "$(basename "$wrapper") imports from MirelPlayer.dll:"
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$imports") | sed -n 's/^</  missing:    /p; s/^>/  unexpected: /p'
  fail=1
fi

sdump=$("$objdump" -p "$sdk") || { echo "objdump failed on $sdk"; exit 1; }
exports=$(printf '%s\n' "$sdump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p' | sort)
[ -n "$exports" ] || { echo "no export table read from $sdk"; exit 1; }
while IFS= read -r name; do
  if ! printf '%s\n' "$exports" | grep -Fxq -- "$name"; then
    echo "$(basename "$sdk") lacks $name, which $(basename "$wrapper") imports"
    fail=1
  fi
done <<< "$imports"

[ $fail = 0 ] && echo "$(basename "$wrapper") binds to $(basename "$sdk"): six entries, all exported"
exit $fail
