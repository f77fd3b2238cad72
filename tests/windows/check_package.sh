#!/usr/bin/env bash
# Checks an installed release package file by file.
# usage: check_package.sh ROOT MAX_DLL_BYTES OBJDUMP READOBJ PDBUTIL FORBIDDEN_PATH...
# Fails when the tree holds other files than the release set (a stand-in, a test
# program), when a shipped binary carries debug sections, when the DLL outgrows
# MAX_DLL_BYTES, when a binary names its PDB by more than the file name or the PDB
# does not match it, or when any file contains one of the FORBIDDEN_PATHs (the
# build machine's source and build folders).
set -uo pipefail
root=$1 max=$2 objdump=$3 readobj=$4 pdbutil=$5
shift 5
fail=0
bad() { echo "FAILED: $*"; fail=1; }

want='BUILD-INFO.txt
CHANGELOG.md
LICENSE
README.md
SHA256SUMS
bin/mirelplayer_wrapper.dll
bin/mirelplayer_wrapper.pdb
bin/mirelprobe.exe
bin/mirelprobe.pdb
check/mirel_sdk_check.cpp
check/mirel_sdk_operations.h
check/mirel_sdk_room.h
include/mirelplayer_wrapper.h
include/mirelplayer_wrapper_interface.h
include/mirelplayer_wrapper_version.h
lib/mirelplayer_wrapper.lib
samples/host/CMakeLists.txt
samples/host/sample_host.cpp'
got=$(cd "$root" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$got" != "$want" ]; then
  bad "package files differ from the release set:"
  diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
fi

for bin in bin/mirelplayer_wrapper.dll bin/mirelprobe.exe; do
  f=$root/$bin
  [ -f "$f" ] || continue
  sections=$("$objdump" -h "$f" | awk '$1 ~ /^[0-9]+$/ {print $2}')
  debug=$(printf '%s\n' "$sections" | grep -E '^(\.debug|/[0-9])' || true)
  [ -z "$debug" ] || bad "$bin carries debug sections: $(echo $debug)"
  pdbname=$("$readobj" --coff-debug-directory "$f" | sed -n 's/^ *PDBFileName: //p')
  [ "$pdbname" = "$(basename "${bin%.*}").pdb" ] || bad "$bin names its PDB '$pdbname', want the file name only"
  # The debugger pairs image and PDB by GUID and age.
  img_guid=$("$readobj" --coff-debug-directory "$f" | sed -n 's/^ *PDBGUID: {\(.*\)}/\1/p')
  pdb_guid=$("$pdbutil" dump --summary "${f%.*}.pdb" | sed -n 's/^ *GUID: {\(.*\)}/\1/p')
  [ -n "$pdb_guid" ] && [ "$img_guid" = "$pdb_guid" ] || bad "$bin's debug entry ($img_guid) does not match its PDB ($pdb_guid)"
done

dll=$root/bin/mirelplayer_wrapper.dll
if [ -f "$dll" ]; then
  size=$(stat -c %s "$dll")
  echo "mirelplayer_wrapper.dll: $size bytes (bound $max)"
  [ "$size" -le "$max" ] || bad "the DLL has grown to $size bytes, past its bound of $max"
fi

# Each path also in the Windows spelling a PDB writer may have turned it into.
paths=()
for p in "$@"; do paths+=("$p" "${p//\//\\}"); done
while IFS= read -r -d '' f; do
  for p in "${paths[@]}"; do
    if grep -qaF -- "$p" "$f"; then
      bad "${f#"$root"/} contains the build path $p"
    fi
  done
done < <(find "$root" -type f -print0)

[ $fail = 0 ] && echo "package ok"
exit $fail
