#!/usr/bin/env bash
# A processor without SSE2 must be able to run the DLL: SSE instructions may appear
# only in the text conversion's block functions, which run after the processor
# check. usage: check_sse2_confined.sh OBJDUMP PDBUTIL FILE
# The functions' address ranges come from the procedure records of the PDB beside
# FILE (the image itself carries no symbols); an image without a PDB is read by
# its own symbol table.
set -uo pipefail
objdump=$1 pdbutil=$2 file=$3
pdb=${file%.*}.pdb
blocks='BlocksAreAscii8|BlocksAreAscii16|WidenAsciiBlocks|NarrowAsciiBlocks|CountBelowBlocks|MeasureBlocks|PlainBlocks|DecodeShortBlocks|EncodeShortBlocks'
# SSE registers, its control register, and the SSE/SSE2 instructions that use neither.
sse='%xmm|%mxcsr|[lms]fence|movnti|maskmovq|clflush|prefetch(nta|t[012])'

code=$("$objdump" -d -j .text "$file") || { echo "objdump failed on $file"; exit 1; }

if [ -f "$pdb" ]; then
  headers=$("$objdump" -h "$file") || { echo "objdump failed on $file"; exit 1; }
  records=$("$pdbutil" dump --symbols "$pdb") || { echo "llvm-pdbutil failed on $pdb"; exit 1; }
  exec python3 - "$blocks" "$sse" 3<<< "$headers" 4<<< "$records" 5<<< "$code" <<'EOF'
import os, re, sys
blocks, sse = sys.argv[1].split('|'), re.compile(sys.argv[2])
read = lambda fd: os.fdopen(fd).read().splitlines()
# Section number (from 1) -> virtual address, from objdump's section table.
va = {int(m.group(1)) + 1: int(m.group(2), 16) for m in
      (re.match(r'\s*(\d+)\s+\S+\s+[0-9a-f]+\s+([0-9a-f]+)\s', line) for line in read(3)) if m}
ranges, name = {}, None
for line in read(4):
    m = re.search(r'S_[GL]PROC32 .*`(.*)`', line)
    if m:
        name = m.group(1)
        continue
    m = re.search(r'addr = ([0-9A-Fa-f]+):(\d+), code size = (\d+)', line)
    if m and name is not None:
        short = name.rsplit('::', 1)[-1]
        if short in blocks:
            start = va[int(m.group(1), 16)] + int(m.group(2))
            ranges.setdefault(short, []).append((start, start + int(m.group(3))))
        name = None
missing = [b for b in blocks if b not in ranges]
if missing:
    sys.exit('no procedure record in the PDB for: ' + ' '.join(missing))
stray, used = [], set()
for line in read(5):
    m = re.match(r'\s*([0-9a-f]+):\t', line)
    if not m or not sse.search(line):
        continue
    addr = int(m.group(1), 16)
    owner = next((b for b, spans in ranges.items() if any(lo <= addr < hi for lo, hi in spans)), None)
    if owner is None:
        stray.append(line.strip())
    else:
        used.add(owner)
if stray:
    print('SSE instructions outside the checked block functions:')
    print('\n'.join('  ' + s for s in stray[:40]))
    sys.exit(1)
idle = [b for b in blocks if b not in used]
if idle:  # the check would be blind
    sys.exit('block functions without SSE instructions: ' + ' '.join(idle))
print('SSE instructions only in: ' + ' '.join(sorted(used)))
EOF
fi

# Exception tables sit in .text under "<.gcc_except_table>"; their bytes are data, not code.
users=$(printf '%s\n' "$code" | awk -v sse="$sse" '/>:$/ { fn = $2 } $0 ~ sse && fn !~ /^<\./ { print fn }' | sort -u)
[ -n "$users" ] || { echo "no block functions found in $file"; exit 1; }
stray=$(printf '%s\n' "$users" | grep -Ev "($blocks)")
if [ -n "$stray" ]; then
  echo "SSE instructions outside the checked block functions:"
  printf '  %s\n' "$stray"
  exit 1
fi
echo "SSE instructions only in: $(printf '%s ' "$users")"
