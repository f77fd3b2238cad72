#!/usr/bin/python3
"""The include graph of the module's sources (src/): a floor includes its own
headers and those of the floors below it (module over player and gpu, both over
diagnostics); no units (foo.h with foo.cpp, and a win/ or native/ foo.cpp)
reach each other round a circle; and the assessment's header, the pure rules the
tool shares, reaches no platform service, lock or system header.

    module_includes.py SRC           check the tree at SRC
    module_includes.py --self-test   check that the checks catch faults
"""
import os
import re
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from include_circles import include_circles  # noqa: E402

QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>', re.M)
PLATFORM_FOLDERS = ("win", "native")

# Each floor and the floors it may include.
FLOORS = {
    "module": {"module", "player", "gpu", "diagnostics"},
    "player": {"player", "diagnostics"},
    "gpu": {"gpu", "diagnostics"},
    "diagnostics": {"diagnostics"},
}

# Platform-free by intent: nothing they reach may be a service of the platform
# seam, a header of a win/ or native/ folder, or one of these system headers.
PURE = ("gpu/adapter_assessment.h",)
SERVICES = {"diagnostics/log_facility.h", "gpu/windows_version.h", "gpu/dxgi_platform.h", "gpu/rw_lock.h",
            "player/sdk_guard.h"}
SYSTEM = re.compile(r"^(windows|dxgi.*|d3d.*|shared_mutex|mutex|thread)(\.h)?$")


def files(root):
    for folder, _, names in os.walk(root):
        for name in names:
            if name.endswith((".h", ".cpp")):
                yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def unit(rel):
    """gpu/win/system_version.cpp -> gpu/system_version: a unit and its platform files are one."""
    parts = rel.split("/")
    if len(parts) > 2 and parts[-2] in PLATFORM_FOLDERS:
        parts = parts[:-2] + parts[-1:]
    return os.path.splitext("/".join(parts))[0]


def check(root):
    """The faults found, one line each."""
    faults = []
    known = sorted(files(root))
    present = set(known)
    # A bare name is a platform folder's header, found through the include path.
    platform_headers = {}
    for rel in known:
        parts = rel.split("/")
        if len(parts) > 2 and parts[-2] in PLATFORM_FOLDERS and rel.endswith(".h"):
            platform_headers.setdefault(parts[-1], rel)

    def resolve(target):
        if target in present:
            return target
        return platform_headers.get(target)

    includes, system = {}, {}
    for rel in known:
        with open(os.path.join(root, rel), encoding="utf-8") as f:
            text = f.read()
        includes[rel] = [r for r in (resolve(t) for t in QUOTED.findall(text)) if r]
        system[rel] = ANGLED.findall(text)

    edges = {}
    for rel in known:
        floor = rel.split("/")[0]
        for target in includes[rel]:
            below = target.split("/")[0]
            if floor in FLOORS and below in FLOORS and below not in FLOORS[floor]:
                faults.append(f"{rel}: includes {target}, which {floor}/ may not")
            if unit(target) != unit(rel):
                edges.setdefault(unit(rel), set()).add(unit(target))

    faults += include_circles(edges)

    for pure in PURE:
        if pure not in present:
            faults.append(f"{pure}: missing")
            continue
        seen, todo = set(), [(pure, [pure])]
        while todo:
            rel, chain = todo.pop()
            for name in system[rel]:
                if SYSTEM.match(name):
                    faults.append(f"{pure} reaches <{name}>: " + " -> ".join(chain))
            for target in includes[rel]:
                if target in seen:
                    continue
                seen.add(target)
                reach = chain + [target]
                if target in SERVICES or any(f"/{p}/" in target for p in PLATFORM_FOLDERS):
                    faults.append(f"{pure} reaches {target}: " + " -> ".join(reach))
                todo.append((target, reach))
    return faults


def self_test():
    with tempfile.TemporaryDirectory(prefix="module_includes_") as scratch:
        return run_self_test(scratch)


def run_self_test(scratch):
    def tree(files_):
        root = tempfile.mkdtemp(dir=scratch)
        for rel, text in files_.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        return root

    inc = '#include "{}"\n'.format
    sound = {
        "diagnostics/text_convert.h": "",
        "diagnostics/log.h": inc("diagnostics/text_convert.h"),
        "gpu/keyword_list.h": inc("diagnostics/text_convert.h"),
        "gpu/rw_lock.h": inc("rw_lock_impl.h"),
        "gpu/win/rw_lock_impl.h": "#include <windows.h>\n",
        "gpu/adapter_assessment.h": "#include <string>\n" + inc("gpu/keyword_list.h"),
        "gpu/unsupported_vga_list.h": inc("gpu/keyword_list.h") + inc("gpu/rw_lock.h"),
        "gpu/unsupported_vga_list.cpp": inc("gpu/unsupported_vga_list.h") + inc("gpu/vga_list_json.h"),
        "gpu/vga_list_json.h": inc("gpu/keyword_list.h"),
        "gpu/vga_list_json.cpp": inc("gpu/vga_list_json.h"),
        "player/player_factory.h": inc("diagnostics/log.h"),
        "module/dll_main.cpp": inc("gpu/unsupported_vga_list.h") + inc("player/player_factory.h"),
    }
    cases = [
        ("a sound tree", {}, None),
        ("a floor including one above it", {"diagnostics/log.h": inc("gpu/keyword_list.h")},
         "diagnostics/log.h: includes gpu/keyword_list.h"),
        ("side floors including each other", {"player/player_factory.h": inc("gpu/vga_list_json.h")},
         "player/player_factory.h: includes gpu/vga_list_json.h"),
        ("the list and the rule round a circle", {"gpu/vga_list_json.h": inc("gpu/unsupported_vga_list.h")},
         "include circle: gpu/unsupported_vga_list -> gpu/vga_list_json -> gpu/unsupported_vga_list"),
        ("the assessment reaching the lock through the list",
         {"gpu/adapter_assessment.h": inc("gpu/unsupported_vga_list.h")},
         "gpu/adapter_assessment.h reaches gpu/rw_lock.h: gpu/adapter_assessment.h -> gpu/unsupported_vga_list.h"),
        ("the assessment reaching a system header", {"gpu/keyword_list.h": "#include <windows.h>\n"},
         "gpu/adapter_assessment.h reaches <windows.h>"),
    ]
    failed = 0
    for name, change, expected in cases:
        faults = check(tree({**sound, **change}))
        ok = not faults if expected is None else any(expected in f for f in faults)
        if not ok:
            failed += 1
            print(f"self-test '{name}': expected {expected or 'no fault'}, got {faults}")
    return failed


def main(argv):
    if argv[1:] == ["--self-test"]:
        failed = self_test()
        print("self-test: " + ("failed" if failed else "every fault caught"))
        return 1 if failed else 0
    if len(argv) != 2:
        print(__doc__.strip())
        return 2
    faults = check(argv[1])
    for fault in faults:
        print(fault)
    print(f"{len(faults)} fault(s) in the module's include graph" if faults else "the module's include graph is sound")
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
