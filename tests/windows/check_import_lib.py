#!/usr/bin/env python3
"""Reads an MSVC import library as the linker and the loader will use it.

usage: check_import_lib.py LIB DEF
Fails unless LIB imports exactly the exports of the module definition DEF: each
under the name the DLL exports (what the loader looks up), with the .def's ordinal
as its hint, from the DLL the .def names, as code, for 32-bit x86, with no time
stamp.
"""
import re
import struct
import sys

NAME_TYPES = {0: 'ordinal', 1: 'name', 2: 'noprefix', 3: 'undecorate'}


def members(data):
    if data[:8] != b'!<arch>\n':
        raise SystemExit('not an archive')
    pos = 8
    while pos + 60 <= len(data):
        size = int(data[pos + 48:pos + 58])
        yield data[pos + 60:pos + 60 + size]
        pos += 60 + size + (size & 1)


def imported_name(symbol, name_type):
    if name_type == 1:
        return symbol
    stripped = symbol[1:] if symbol[:1] in ('_', '@', '?') else symbol
    return stripped.split('@')[0] if name_type == 3 else stripped


def main(lib, deffile):
    text = open(deffile).read()
    dll = re.search(r'^LIBRARY\s+(\S+)', text, re.M).group(1)
    want = {m.group(1): int(m.group(2)) for m in re.finditer(r'^\s+(\w+)\s+@(\d+)', text, re.M)}
    got = {}
    failures = []
    for m in members(open(lib, 'rb').read()):
        sig1, sig2, _, machine, stamp, _, hint, kind = struct.unpack_from('<HHHHIIHH', m, 0)
        if (sig1, sig2) != (0, 0xFFFF):
            continue  # import descriptor and thunk members
        symbol, dllname = m[20:].split(b'\0')[:2]
        symbol, dllname = symbol.decode(), dllname.decode()
        name_type = (kind >> 2) & 7
        name = symbol if name_type == 0 else imported_name(symbol, name_type)
        got[name] = hint
        if machine != 0x14C:
            failures.append('%s: machine %#x, want i386' % (name, machine))
        if stamp:
            failures.append('%s: time stamp %#x, want none' % (name, stamp))
        if kind & 3:
            failures.append('%s: imported as data or constant, want code' % name)
        if name_type == 0:
            failures.append('%s: imported by ordinal only, want by name' % name)
        if dllname.lower() != dll.lower():
            failures.append('%s: from %s, want %s' % (name, dllname, dll))
        if symbol != '_' + name:
            failures.append('%s: linker symbol %s, want _%s (C calling convention)' % (name, symbol, name))
    if got != want:
        failures.append('imports %s, want %s' % (sorted(got.items()), sorted(want.items())))
    for f in failures:
        print('FAILED: ' + f)
    if not failures:
        print('%s: %d imports from %s at their ordinals' % (lib, len(got), dll))
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main(*sys.argv[1:3]))
