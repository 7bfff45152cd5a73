#!/usr/bin/env python3
"""Fails when an include runs against the direction of the layers.

api -> query / install / catalogue / ui -> db / fontfile -> sys -> base. A folder may
include its own headers and those of lower layers only; folders of one layer never
include each other. include/ (the public header) and resources/ (resource ids) lie
below everything. Code outside src/ (tools, tests/dll, bench programs that load the
DLL) includes only the public header.
"""
import pathlib
import re
import sys

RANK = {"api": 4, "query": 3, "install": 3, "catalogue": 3, "ui": 3,
        "db": 2, "fontfile": 2, "sys": 1, "base": 0}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)
BOTTOM = ("da3zor.h", "include/da3zor.h", "da3zor_fdb.h", "include/da3zor_fdb.h", "resources/string_ids.h", "resources/")


def layer_of(header):
    head = header.split("/", 1)[0]
    return head if head in RANK and "/" in header else None


def check_src(root, problems):
    for path in sorted((root / "src").rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        own = path.relative_to(root / "src").parts[0]
        for header in INCLUDE.findall(path.read_text(errors="replace")):
            if header.startswith(BOTTOM):
                continue
            target = layer_of(header)
            if target is None:
                problems.append(f"{path.relative_to(root)}: unknown include \"{header}\"")
            elif target != own and RANK[target] >= RANK[own]:
                problems.append(f"{path.relative_to(root)} ({own}) includes {header} ({target})")


def check_outside(root, folders, problems):
    for folder in folders:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            for header in INCLUDE.findall(path.read_text(errors="replace")):
                if layer_of(header) is not None:
                    problems.append(f"{path.relative_to(root)} includes internal header {header}")


def main():
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    problems = []
    check_src(root, problems)
    check_outside(root, ["tools", "tests/dll"], problems)
    for p in problems:
        print(p)
    print(f"{len(problems)} include(s) against the layers")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
