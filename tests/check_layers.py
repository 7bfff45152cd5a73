#!/usr/bin/env python3
"""Fails when an include runs against the direction of the layers.

api -> query / install / catalogue / ui -> db / fontfile -> sys -> base. A folder may
include its own headers and those of lower layers only; folders of one layer never
include each other; a module's private header is included by its own folder only; no
two source files include each other's headers in a circle. include/ (the public header)
and resources/ (resource ids) lie below everything. The caller-memory operations are
for the export frame alone. Code outside src/ that loads the
DLL (tools, tests/dll, the benchmarks) includes only the public header; native programs
(fuzz targets, native benchmarks) include only headers of the pure code, which builds
without <windows.h>.
"""
import pathlib
import re
import sys

RANK = {"api": 4, "query": 3, "install": 3, "catalogue": 3, "ui": 3,
        "db": 2, "fontfile": 2, "sys": 1, "base": 0}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
SYSTEM_WINDOWS = re.compile(r'^\s*#\s*include\s+<windows\.h>', re.M)
BOTTOM = ("da3zor.h", "include/da3zor.h", "da3zor_fdb.h", "include/da3zor_fdb.h", "resources/string_ids.h",
          "resources/")
# Headers of a module's own state: only that folder includes them.
PRIVATE = {"db/database_state.h": "db", "catalogue/refresh_state.h": "catalogue",
           "ui/chooser_internal.h": "ui"}
# Headers that only some folders may include: a caller's memory is read and written at the
# export frame alone (api/), and everything below works on the library's own copies.
RESTRICTED = {"sys/caller_memory.h": ("api", "sys")}
# Native programs: source files that build without the Windows side.
NATIVE_PROGRAMS = ("fuzz", "bench/sfnt_native_bench.cpp")


def layer_of(header):
    head = header.split("/", 1)[0]
    return head if head in RANK and "/" in header else None


def sources(root, folder):
    base = root / folder
    paths = [base] if base.is_file() else sorted(base.rglob("*"))
    return [p for p in paths if p.suffix in (".h", ".cpp")]


def includes_of(path):
    return INCLUDE.findall(path.read_text(errors="replace"))


def check_src(root, problems):
    for path in sources(root, "src"):
        own = path.relative_to(root / "src").parts[0]
        for header in includes_of(path):
            if header.startswith(BOTTOM):
                continue
            target = layer_of(header)
            if target is None:
                problems.append(f"{path.relative_to(root)}: unknown include \"{header}\"")
            elif target != own and RANK[target] >= RANK[own]:
                problems.append(f"{path.relative_to(root)} ({own}) includes {header} ({target})")
            elif header in PRIVATE and PRIVATE[header] != own:
                problems.append(f"{path.relative_to(root)} includes {header}, private to {PRIVATE[header]}/")
            elif header in RESTRICTED and own not in RESTRICTED[header]:
                problems.append(f"{path.relative_to(root)} includes {header}, for "
                                + " and ".join(f"{f}/" for f in RESTRICTED[header]) + " only")


def check_circles(root, problems):
    """Files (a header with its source) that reach each other through their includes."""
    edges = {}
    for path in sources(root, "src"):
        stem = path.relative_to(root / "src").with_suffix("").as_posix()
        targets = edges.setdefault(stem, set())
        for header in includes_of(path):
            if layer_of(header) is not None:
                other = header[:-2] if header.endswith(".h") else header
                if other != stem:
                    targets.add(other)
    seen, reported = set(), set()

    def walk(node, trail):
        if node in trail:
            circle = trail[trail.index(node):]
            key = frozenset(circle)
            if key not in reported:
                reported.add(key)
                problems.append("files in a circle: " + " -> ".join(circle + [node]))
            return
        if node in seen:
            return
        trail.append(node)
        for nxt in sorted(edges.get(node, ())):
            walk(nxt, trail)
        trail.pop()
        seen.add(node)

    for node in sorted(edges):
        walk(node, [])


def is_pure(root, header, memo):
    """True when the header and everything it includes build without <windows.h>."""
    if header in memo:
        return memo[header]
    memo[header] = True  # a circle is reported elsewhere
    path = root / "src" / header
    if not path.is_file():
        memo[header] = header.startswith(BOTTOM)
        return memo[header]
    text = path.read_text(errors="replace")
    pure = not SYSTEM_WINDOWS.search(text) and all(
        is_pure(root, h, memo) for h in INCLUDE.findall(text) if layer_of(h) is not None)
    memo[header] = pure
    return pure


def check_outside(root, folders, problems, allow_pure):
    memo = {}
    for folder in folders:
        for path in sources(root, folder):
            for header in includes_of(path):
                if layer_of(header) is None:
                    continue
                if allow_pure and is_pure(root, header, memo):
                    continue
                what = "a header of the Windows side" if allow_pure else "internal header"
                problems.append(f"{path.relative_to(root)} includes {what} {header}")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    check_src(root, problems)
    check_circles(root, problems)
    dll_programs = ["tools", "tests/dll"] + [
        p.relative_to(root).as_posix() for p in sources(root, "bench")
        if p.relative_to(root).as_posix() not in NATIVE_PROGRAMS]
    check_outside(root, dll_programs, problems, allow_pure=False)
    check_outside(root, NATIVE_PROGRAMS, problems, allow_pure=True)
    for p in problems:
        print(p)
    print(f"{len(problems)} include(s) against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
