#!/usr/bin/python3
"""The include graph of mirelprobe's sources: a file includes headers of its own
folder or of the folders below it (LAYERS, lowest first), and no modules (a
header with its sources, foo.h, foo.cpp, foo_win.cpp, foo_native.cpp) reach
each other round a circle.

    mirelprobe_layers.py ROOT LAYER...    check the tree at ROOT
    mirelprobe_layers.py --self-test      check that the checks catch faults
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from include_circles import include_circles  # noqa: E402

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
PLATFORM_SUFFIXES = ("_win", "_native")


def sources(root):
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(folder, name), root)


def check(root, layers):
    """The faults found, one line each."""
    faults = []
    rank = {layer: i for i, layer in enumerate(layers)}
    layer_of = {}  # header name -> its folder
    files = sorted(sources(root))
    for rel in files:
        folder = rel.split(os.sep)[0] if os.sep in rel else ""
        if folder not in rank or rel.count(os.sep) != 1:
            faults.append(f"{rel}: not in a layer folder ({', '.join(layers)})")
            continue
        name = os.path.basename(rel)
        if name.endswith(".h"):
            if name in layer_of:
                faults.append(f"{rel}: a second {name} (also in {layer_of[name]}/); includes would be ambiguous")
            layer_of[name] = folder

    def module(name):
        stem = os.path.splitext(name)[0]
        for suffix in PLATFORM_SUFFIXES:
            if stem.endswith(suffix) and stem[: -len(suffix)] + ".h" in layer_of:
                return stem[: -len(suffix)]
        return stem

    edges = {}
    for rel in files:
        if os.sep not in rel or rel.split(os.sep)[0] not in rank:
            continue
        folder, name = rel.split(os.sep)
        with open(os.path.join(root, rel), encoding="utf-8") as f:
            text = f.read()
        for target in INCLUDE.findall(text):
            if target not in layer_of:
                continue  # the module's interface, generated headers
            below = layer_of[target]
            if rank[below] > rank[folder]:
                faults.append(f"{rel}: includes {below}/{target}, a layer above {folder}/")
            if module(target) != module(name):
                edges.setdefault(module(name), set()).add(module(target))

    faults += include_circles(edges)
    return faults


def self_test():
    cases = [
        # name, {path: text}, what a fault line must contain (None: no fault)
        ("clean", {"low/a.h": "", "low/a.cpp": '#include "a.h"\n', "high/b.h": '#include "a.h"\n',
                   "high/b_win.cpp": '#include "b.h"\n#include "core_interface.h"\n'}, None),
        ("upward include", {"low/a.h": '#include "b.h"\n', "high/b.h": ""}, "a layer above"),
        ("circle through sources", {"low/a.h": "", "low/a.cpp": '#include "c.h"\n', "low/c.h": "",
                                    "low/c_native.cpp": '#include "a.h"\n'}, "include circle: a -> c -> a"),
        ("file outside the layers", {"low/a.h": "", "stray.cpp": ""}, "not in a layer folder"),
        ("same header twice", {"low/a.h": "", "high/a.h": ""}, "a second a.h"),
    ]
    failed = 0
    for name, tree, expected in cases:
        with tempfile.TemporaryDirectory() as root:
            for rel, text in tree.items():
                os.makedirs(os.path.dirname(os.path.join(root, rel)), exist_ok=True)
                with open(os.path.join(root, rel), "w", encoding="utf-8") as f:
                    f.write(text)
            faults = check(root, ["low", "high"])
        ok = (not faults) if expected is None else any(expected in f for f in faults)
        if not ok:
            failed += 1
            print(f"self-test {name!r}: expected {expected!r}, found {faults}")
    return 1 if failed else 0


def main(argv):
    if argv[1:] == ["--self-test"]:
        return self_test()
    if len(argv) < 3:
        print(__doc__)
        return 2
    faults = check(argv[1], argv[2:])
    for f in faults:
        print(f)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
