#!/usr/bin/python3
"""What an installed package says about itself, checked against the tree it was
built from: BUILD-INFO.txt and every PE file's version resource (Comments) name
the tree's commit (marked when the tree differs from it), each PE file's
LegalCopyright is LICENSE's copyright line, and SHA256SUMS lists every other file
of the package once, with its hash.

usage: check_package_record.py ROOT SOURCE_DIR
"""
import hashlib
import os
import subprocess
import sys

import pefile

failures = []


def bad(text):
    failures.append(text)
    print('FAILED: ' + text)


def tree_commit(source):
    git = lambda *args: subprocess.run(['git', '-C', source] + list(args), capture_output=True, text=True,
                                       check=True).stdout.strip()
    head = git('rev-parse', 'HEAD')
    return head + ('-modified' if git('status', '--porcelain') else '')


def version_strings(path):
    pe = pefile.PE(path, fast_load=True)
    pe.parse_data_directories(directories=[pefile.DIRECTORY_ENTRY['IMAGE_DIRECTORY_ENTRY_RESOURCE']])
    strings = {}
    for info in getattr(pe, 'FileInfo', None) or []:
        for entry in info:
            for table in getattr(entry, 'StringTable', []):
                strings.update({k.decode(): v.decode() for k, v in table.entries.items()})
    return strings


def main(root, source):
    commit = tree_commit(source)
    print('the tree is at commit ' + commit)
    files = sorted(os.path.relpath(os.path.join(d, f), root).replace(os.sep, '/')
                   for d, _, names in os.walk(root) for f in names)

    with open(os.path.join(root, 'BUILD-INFO.txt')) as f:
        record = dict(line.rstrip('\n').split(': ', 1) for line in f if ': ' in line)
    if record.get('commit') != commit:
        bad('BUILD-INFO.txt names commit %r, the tree is at %s' % (record.get('commit'), commit))

    with open(os.path.join(root, 'LICENSE')) as f:
        license_lines = [line.strip() for line in f]
    images = [p for p in files if open(os.path.join(root, p), 'rb').read(2) == b'MZ']
    if len(images) < 2:
        bad('%d PE files in the package, want the DLL and mirelprobe.exe at least' % len(images))
    for p in images:
        strings = version_strings(os.path.join(root, p))
        if strings.get('Comments') != 'commit ' + commit:
            bad('%s: version resource Comments %r, want %r' % (p, strings.get('Comments'), 'commit ' + commit))
        if strings.get('LegalCopyright') not in license_lines:
            bad('%s: LegalCopyright %r is not a line of LICENSE' % (p, strings.get('LegalCopyright')))
        if not strings.get('CompanyName'):
            bad('%s: no CompanyName' % p)

    listed = {}
    with open(os.path.join(root, 'SHA256SUMS')) as f:
        for line in f:
            digest, _, name = line.rstrip('\n').partition('  ')
            if name in listed:
                bad('SHA256SUMS lists %s twice' % name)
            listed[name] = digest
    for p in files:
        if p == 'SHA256SUMS':
            continue
        with open(os.path.join(root, p), 'rb') as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        if listed.pop(p, None) != digest:
            bad('SHA256SUMS does not hold the hash of %s' % p)
    for name in listed:
        bad('SHA256SUMS lists %s, which the package lacks' % name)
    if not failures:
        print('package record ok: %d files hashed, %d images name the commit' % (len(files) - 1, len(images)))
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 3:
        sys.stderr.write(__doc__)
        sys.exit(2)
    sys.exit(main(sys.argv[1], sys.argv[2]))
