#!/usr/bin/env bash
# The shipped DLL holds no code that only tests call: no function or public of its
# PDB bears the name of a test hook or stand-in. usage: check_no_test_code.sh PDBUTIL DLL
# The image carries no symbols, so the names come from the PDB beside it.
set -uo pipefail
pdbutil=$1 dll=$2
pdb=${dll%.*}.pdb
[ -f "$pdb" ] || { echo "no PDB beside $dll"; exit 1; }
procedures=$("$pdbutil" dump --symbols "$pdb" | grep -E 'S_[GL]PROC32 ' | grep -oE '`[^`]*`') ||
  { echo "no procedure records read from $pdb"; exit 1; }
publics=$("$pdbutil" dump --publics "$pdb" | grep -E 'S_PUB32 ' | grep -oE '`[^`]*`')
# A name the product always has, so that a PDB read wrongly cannot pass.
grep -qF '`mirel::LogFacility::OpenFile`' <<< "$procedures" || { echo "mirel::LogFacility::OpenFile not found: the PDB was not read"; exit 1; }
# Test hooks and doubles are named for what they are.
hooks='ForTest|ForgetLog|Hook|Fake|[Ss]tand[Ii]n|Scripted'
found=$( { printf '%s\n' "$procedures"; printf '%s\n' "$publics"; } | grep -E "$hooks" | sort -u)
if [ -n "$found" ]; then
  echo "FAILED: the DLL contains code only tests call:"
  printf '  %s\n' $found
  exit 1
fi
echo "$(basename "$dll"): $(grep -c . <<< "$procedures") functions, none of them a test hook"
