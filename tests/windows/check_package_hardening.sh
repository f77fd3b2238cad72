#!/usr/bin/env bash
# tools/check-hardening on every PE file of an installed package, found by its
# bytes rather than its name, with nothing excused: each must hold every
# property. And on a program built without the hardening, which must be refused
# for exactly what it lacks, so a check that always says "held" fails here.
# usage: check_package_hardening.sh ROOT CHECK_HARDENING OBJDUMP UNHARDENED_EXE
set -uo pipefail
root=$1 check=$2 objdump=$3 unhardened=$4
fail=0
bad() { echo "FAILED: $*"; fail=1; }

is_pe() {
  [ "$(head -c 2 "$1")" = MZ ] || return 1
  local lfanew
  lfanew=$(od -An -tu4 -j 60 -N 4 "$1" | tr -d ' ')
  [ "$(od -An -c -j "$lfanew" -N 4 "$1" | tr -d ' ')" = 'PE\0\0' ]
}

count=0
while IFS= read -r -d '' f; do
  is_pe "$f" || continue
  count=$((count + 1))
  echo "${f#"$root"/}:"
  "$check" "$f" --objdump "$objdump" || bad "${f#"$root"/} lacks hardening"
done < <(find "$root" -type f -print0 | LC_ALL=C sort -z)
[ $count -ge 2 ] || bad "$count PE files in $root, want the DLL and mirelprobe.exe at least"

echo "unhardened program:"
out=$("$check" "$unhardened" --objdump "$objdump")
status=$?
echo "$out"
[ $status = 1 ] || bad "check-hardening exits $status on a program without hardening, want 1"
for name in load-config safeseh stack-cookie cfg subsystem; do
  grep -q "^NOT held  $name " <<<"$out" || bad "check-hardening does not find $name missing"
done
[ $fail = 0 ] && echo "hardening ok: $count PE files hold every property"
exit $fail
