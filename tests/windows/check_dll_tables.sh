#!/usr/bin/env bash
# Reads a built PE file's tables with objdump -p.
# usage: check_dll_tables.sh OBJDUMP FILE [--exports]
# Fails when FILE imports from anything but Windows system DLLs and the player SDK,
# and (with --exports) when its export table is not exactly the module's five names
# at ordinals 1 to 5.
set -uo pipefail
objdump=$1 file=$2 mode=${3:-}
dump=$("$objdump" -p "$file") || { echo "objdump failed on $file"; exit 1; }
fail=0

allowed='^(kernel32|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+|dxgi|mirelplayer)\.dll$'
imports=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p')
[ -n "$imports" ] || { echo "no import table read from $file"; fail=1; }
while IFS= read -r dll; do
  [ -z "$dll" ] && continue
  if ! printf '%s\n' "$dll" | tr 'A-Z' 'a-z' | grep -Eq "$allowed"; then
    echo "unexpected import: $dll"
    fail=1
  fi
done <<< "$imports"

if [ "$mode" = --exports ]; then
  base=$(printf '%s\n' "$dump" | sed -n 's/^Ordinal Base[[:space:]]*//p')
  [ "$base" = 1 ] || { echo "ordinal base is '$base', want 1"; fail=1; }
  got=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *\([0-9]*\)\] \(.*\)$/\1 \2/p')
  want=$'0 CreateMirelPlayer\n1 DestoryMirelPlayer\n2 GetDiscreteGraphicsInfo\n3 GetHandleVerifier\n4 UpdateUnsupportVGA'
  if [ "$got" != "$want" ]; then
    echo "export table differs:"; diff <(printf '%s\n' "$want") <(printf '%s\n' "$got"); fail=1
  fi
  count=$(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*Export Address Table[[:space:]]*\([0-9a-f]*\)$/\1/p' | head -1)
  [ "$count" = 00000005 ] || { echo "export address table has $count entries, want 5"; fail=1; }
fi

[ $fail = 0 ] && echo "$(basename "$file"): tables ok"
exit $fail
