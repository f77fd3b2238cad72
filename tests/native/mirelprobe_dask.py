#!/usr/bin/python3
"""The map and reduce recipe on a local Dask cluster of four worker processes
against one plain replay of the same stream: the same --json, text and status.

usage: mirelprobe_dask.py MIRELPROBE FOLDER"""
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
TOOLS = os.path.join(HERE, "..", "..", "tools", "mirelprobe")


def main():
    # Absolute, as the recipe hands the workers every path: the list's file is named alike in both reports.
    mirelprobe, folder = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2])
    os.makedirs(folder, exist_ok=True)
    # The expect file from the fleet as it was; the stream replayed has a broken line.
    clean = os.path.join(folder, "clean", "fleet.ndjson")
    stream = os.path.join(folder, "fleet.ndjson")
    os.makedirs(os.path.dirname(clean), exist_ok=True)
    for path, extra in ((clean, []), (stream, ["--broken", "12345"])):
        with open(path, "wb") as out:
            subprocess.run([sys.executable, os.path.join(TOOLS, "make-fleet"), "20000", "--names"] + extra,
                           stdout=out, check=True)
    expect = os.path.join(folder, "built-in.expect")
    subprocess.run([mirelprobe, "--replay", clean, "--write-expect", expect, "--force"],
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True)
    keywords = os.path.join(folder, "changed.json")
    with open(keywords, "w") as f:
        f.write('["g31", "g41", "q35", "express", "m430", "vmware"]')
    failures = []
    for form in ([], ["--json"]):
        plain = subprocess.run([mirelprobe, "--replay", stream, "--keywords", keywords, "--expect", expect] + form,
                               capture_output=True)
        dask = subprocess.run([sys.executable, os.path.join(TOOLS, "dask-replay"), stream, "--local", "4",
                               "--mirelprobe", mirelprobe, "--keywords", keywords, "--", "--expect", expect] + form,
                              capture_output=True)
        label = " ".join(form) or "text"
        if plain.returncode != 8:
            failures.append("%s: the plain replay exited %d, not 8 (flips): %s" % (label, plain.returncode, plain.stderr))
        if dask.returncode != plain.returncode:
            failures.append("%s: status %d on the cluster, %d plain: %s" % (label, dask.returncode, plain.returncode,
                                                                          dask.stderr.decode(errors="replace")[-2000:]))
        if dask.stdout != plain.stdout:
            failures.append("%s: the cluster's report differs from the plain replay's" % label)
    for f in failures:
        print(f)
    print("map on four Dask workers, reduce by --merge: %s" % ("differs" if failures else "the same report"))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
