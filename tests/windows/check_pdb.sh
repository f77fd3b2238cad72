#!/usr/bin/env bash
# Reads an installed DLL's symbols the way a crash-dump tool does: through the PDB
# beside it, by address.
# usage: check_pdb.sh DLL OBJDUMP PDBUTIL SYMBOLIZER FOLDER:FUNCTION...
# Every export must resolve, through the PDB, to its own name in src/module with a
# line number; each FOLDER:FUNCTION (a function in namespace mirel) must resolve to
# a source file in src/FOLDER with a line number. The PDB's publics must list the
# five exports, and each function must have its procedure record under the name a
# debugger shows (mirel::FUNCTION).
set -uo pipefail
dll=$(realpath "$1") objdump=$2 pdbutil=$3 symbolizer=$4
shift 4
pdb=${dll%.*}.pdb
fail=0
bad() { echo "FAILED: $*"; fail=1; }

[ -f "$pdb" ] || { echo "no PDB beside $dll"; exit 1; }
dump=$("$objdump" -p "$dll")
base=$((16#$(printf '%s\n' "$dump" | sed -n 's/^ImageBase[[:space:]]*//p')))
publics=$("$pdbutil" dump --publics "$pdb")
procedures=$("$pdbutil" dump --symbols "$pdb" | grep -E 'S_[GL]PROC32 ')

has_procedure() { grep -qF "\`$1\`" <<< "$procedures" || bad "no procedure record for $1 in the PDB"; }

# symbolize VA WANT_NAME WANT_FOLDER: the function and source line at VA.
symbolize() {
  local out name place
  # From another folder, so that the PDB is found beside the DLL and nowhere else.
  out=$(cd / && "$symbolizer" --obj="$dll" "$(printf '0x%x' "$1")")
  name=$(printf '%s\n' "$out" | sed -n 1p)
  place=$(printf '%s\n' "$out" | sed -n 2p)
  case $name in *"$2"*) ;; *) bad "$2: the PDB names the function at $(printf '0x%x' "$1") '$name'" ;; esac
  if ! printf '%s\n' "$place" | grep -Eq "\\\\src\\\\$3\\\\[^\\\\]+\\.cpp:[1-9][0-9]*:"; then
    bad "$2: no source line in src/$3 from the PDB (got '$place')"
  fi
}

exports=$(printf '%s\n' "$dump" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed -n 's/^[[:space:]]*\[ *[0-9]*\] \(.*\)$/\1/p')
rvas=$(printf '%s\n' "$dump" | sed -n '/^Export Address Table -- /,/^$/p' | sed -n 's/^.*+base\[ *[0-9]*\] *\([0-9a-f]*\) Export RVA$/\1/p')
[ "$(printf '%s\n' "$exports" | grep -c .)" = 5 ] || bad "expected five exports, read: $(echo $exports)"
while read -r name rva; do
  grep -q "S_PUB32 .* \`_$name\`" <<< "$publics" || bad "$name is not among the PDB's publics"
  has_procedure "$name"
  symbolize $((base + 16#$rva)) "$name" module
done < <(paste <(printf '%s\n' "$exports") <(printf '%s\n' "$rvas"))

# Section start addresses, by the 1-based number the PDB uses.
vmas=($("$objdump" -h "$dll" | awk '$1 ~ /^[0-9]+$/ {print $4}'))
for wanted in "$@"; do
  folder=${wanted%%:*} fn=${wanted#*:}
  addr=$(printf '%s\n' "$publics" | grep -A1 "S_PUB32 .* \`__ZN5mirel${#fn}${fn}[EB]" | sed -n 's/.*addr = \([0-9]*\):\([0-9]*\).*/\1 \2/p' | head -1)
  if [ -z "$addr" ]; then
    bad "mirel::$fn is not among the PDB's publics"
    continue
  fi
  has_procedure "mirel::$fn"
  read -r sec off <<< "$addr"
  symbolize $((16#${vmas[$((10#$sec - 1))]} + 10#$off)) "$fn" "$folder"
done

[ $fail = 0 ] && echo "$(basename "$pdb"): exports and functions resolve to source lines"
exit $fail
