#!/usr/bin/python3
"""tools/check-hardening against images with one fault each: copies of a hardened
image (the installed DLL) with one header field, section flag or table entry
changed through pefile. Each copy must be refused with status 1 for exactly the
properties that fault breaks, every other property still held; the image as it
is must pass; --known-not-held must excuse a fault and must fail when it names a
property that is held; a file that is no PE image gives status 2.

usage: check_hardening_faults.py CHECK_HARDENING OBJDUMP IMAGE WORK
"""
import os
import re
import shutil
import subprocess
import sys

import pefile

DLLCHAR = pefile.DLL_CHARACTERISTICS
SCN = pefile.SECTION_CHARACTERISTICS


def load(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_LOAD_CONFIG']])
    return pe


def lc(pe):
    return pe.DIRECTORY_ENTRY_LOAD_CONFIG.struct


def rva(pe, va):
    return va - pe.OPTIONAL_HEADER.ImageBase


def clear_characteristic(name):
    def fault(pe):
        pe.OPTIONAL_HEADER.DllCharacteristics &= ~DLLCHAR[name]
    return fault


def set_characteristic(name):
    def fault(pe):
        pe.OPTIONAL_HEADER.DllCharacteristics |= DLLCHAR[name]
    return fault


def writable_code(pe):
    text = next(s for s in pe.sections if s.Characteristics & SCN['IMAGE_SCN_MEM_EXECUTE'])
    text.Characteristics |= SCN['IMAGE_SCN_MEM_WRITE']


def subsystem_version(major, minor):
    def fault(pe):
        pe.OPTIONAL_HEADER.MajorSubsystemVersion, pe.OPTIONAL_HEADER.MinorSubsystemVersion = major, minor
    return fault


def native_subsystem(pe):
    pe.OPTIONAL_HEADER.Subsystem = pefile.SUBSYSTEM_TYPE['IMAGE_SUBSYSTEM_NATIVE']


def no_directory(name):
    def fault(pe):
        d = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_' + name]]
        d.VirtualAddress, d.Size = 0, 0
    return fault


def field(name, value):
    def fault(pe):
        setattr(lc(pe), name, value)
    return fault


def handler_moved(pe):
    # The one listed handler points 16 bytes on, still in the code: the handler the
    # code installs is no longer listed.
    table = rva(pe, lc(pe).SEHandlerTable)
    pe.set_dword_at_rva(table, pe.get_dword_at_rva(table) + 16)


def cookie_preset(pe):
    pe.set_dword_at_rva(rva(pe, lc(pe).SecurityCookie), 0x12345678)


def guard_table_unsorted(pe):
    s = lc(pe)
    stride = 4 + (s.GuardFlags >> 28)
    table = rva(pe, s.GuardCFFunctionTable)
    first, second = pe.get_dword_at_rva(table), pe.get_dword_at_rva(table + stride)
    pe.set_dword_at_rva(table, second)
    pe.set_dword_at_rva(table + stride, first)


def not_instrumented(pe):
    lc(pe).GuardFlags &= ~0x100


# (name, fault, the properties it must break)
CASES = [
    ('no load configuration', no_directory('LOAD_CONFIG'), {'load-config', 'safeseh', 'stack-cookie', 'cfg'}),
    # 64 bytes end before the SafeSEH fields: the loader, and the check, read them as 0.
    ('load configuration too small for the guard fields', field('Size', 0x40), {'load-config', 'safeseh', 'cfg'}),
    ('marked as having no SEH handlers', set_characteristic('IMAGE_DLLCHARACTERISTICS_NO_SEH'), {'safeseh'}),
    ('no SafeSEH table', field('SEHandlerCount', 0), {'safeseh'}),
    ('the installed handler not listed', handler_moved, {'safeseh'}),
    ('no security cookie', field('SecurityCookie', 0), {'stack-cookie'}),
    ('a cookie the loader keeps', cookie_preset, {'stack-cookie'}),
    ('not marked GUARD_CF', clear_characteristic('IMAGE_DLLCHARACTERISTICS_GUARD_CF'), {'cfg'}),
    ('not instrumented', not_instrumented, {'cfg'}),
    ('no check pointer', field('GuardCFCheckFunctionPointer', 0), {'cfg'}),
    ('no guard functions', field('GuardCFFunctionCount', 0), {'cfg'}),
    ('guard function table unsorted', guard_table_unsorted, {'cfg'}),
    ('subsystem version 5.1', subsystem_version(5, 1), {'subsystem'}),
    ('native subsystem', native_subsystem, {'subsystem'}),
    ('code section writable', writable_code, {'no-wx-section'}),
    ('not marked DYNAMIC_BASE', clear_characteristic('IMAGE_DLLCHARACTERISTICS_DYNAMIC_BASE'), {'dynamic-base'}),
    ('no base relocations', no_directory('BASERELOC'), {'dynamic-base'}),
    ('not marked NX_COMPAT', clear_characteristic('IMAGE_DLLCHARACTERISTICS_NX_COMPAT'), {'nx-compat'}),
]
PROPERTIES = {'load-config', 'safeseh', 'stack-cookie', 'cfg', 'subsystem', 'no-wx-section', 'dynamic-base',
              'nx-compat'}

failures = []


def bad(text):
    failures.append(text)
    print('FAILED: ' + text)


def run(check, objdump, path, *extra):
    out = subprocess.run([check, path, '--objdump', objdump] + list(extra), capture_output=True, text=True)
    verdicts = {}
    for line in out.stdout.splitlines():
        m = re.match(r'^(held|NOT held) +(\S+) ', line)
        if m:
            verdicts[m.group(2)] = m.group(1) == 'held'
    return out.returncode, verdicts, out.stdout + out.stderr


def main(check, objdump, image, work):
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    status, verdicts, text = run(check, objdump, image)
    if status != 0 or set(verdicts) != PROPERTIES or not all(verdicts.values()):
        bad('the image as installed: status %d, want 0 with every property held\n%s' % (status, text))

    for name, fault, broken in CASES:
        path = os.path.join(work, re.sub(r'\W+', '-', name) + '.dll')
        pe = load(image)
        fault(pe)
        pe.write(path)
        pe.close()
        status, verdicts, text = run(check, objdump, path)
        not_held = {p for p, held in verdicts.items() if not held}
        if status != 1 or set(verdicts) != PROPERTIES or not_held != broken:
            bad('%s: status %d, not held %s; want 1 and not held %s\n%s' %
                (name, status, sorted(not_held), sorted(broken), text))
        if name == 'not marked NX_COMPAT':
            status, _, text = run(check, objdump, path, '--known-not-held', 'nx-compat')
            if status != 0 or '(known)' not in text:
                bad('%s, listed as known: status %d, want 0 with "(known)"\n%s' % (name, status, text))

    status, _, text = run(check, objdump, image, '--known-not-held', 'nx-compat')
    if status != 1 or 'out of date' not in text:
        bad('a held property listed as known not held: status %d, want 1 and "out of date"\n%s' % (status, text))
    notpe = os.path.join(work, 'not-an-image.dll')
    with open(notpe, 'wb') as f:
        f.write(b'MZ' + b'\0' * 62)
    status, _, text = run(check, objdump, notpe)
    if status != 2:
        bad('a file that is no PE image: status %d, want 2\n%s' % (status, text))

    if not failures:
        print('check-hardening ok: %d faults each refused for what they break' % len(CASES))
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 5:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(*sys.argv[1:]))
