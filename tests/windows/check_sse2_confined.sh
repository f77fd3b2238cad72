#!/usr/bin/env bash
# A processor without SSE2 must be able to run the DLL: SSE registers may appear
# only in the text conversion's block functions, which run after the processor
# check. usage: check_sse2_confined.sh OBJDUMP FILE
set -uo pipefail
objdump=$1 file=$2
code=$("$objdump" -d -j .text "$file") || { echo "objdump failed on $file"; exit 1; }
# Exception tables sit in .text under "<.gcc_except_table>"; their bytes are data, not code.
users=$(printf '%s\n' "$code" | awk '/>:$/ { fn = $2 } /%xmm/ && fn !~ /^<\./ { print fn }' | sort -u)
[ -n "$users" ] || { echo "no block functions found in $file"; exit 1; }
allowed='(BlocksAreAscii8|BlocksAreAscii16|WidenAsciiBlocks|NarrowAsciiBlocks|CountBelowBlocks)'
stray=$(printf '%s\n' "$users" | grep -Ev "$allowed")
if [ -n "$stray" ]; then
  echo "SSE registers outside the checked block functions:"
  printf '  %s\n' "$stray"
  exit 1
fi
echo "SSE registers only in: $(printf '%s ' "$users")"
