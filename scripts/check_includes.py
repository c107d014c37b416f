#!/usr/bin/env python3
"""Checks that every `#include "folder/..."` in src/ is allowed by the folder table of docs/architecture.md.

A table row names its folders in its first column (`src/name`) and what they may include in its third
(folder names in backticks; other words, such as library names, are not folders of ours). A folder may
always include its own headers.

usage: check_includes.py [ROOT]   (ROOT defaults to the tree holding this script)
Prints one line per include the table does not allow and exits 1 when there is any.
"""
import pathlib
import re
import sys

ROW = re.compile(r"^\|([^|]*)\|([^|]*)\|([^|]*)\|\s*$")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([a-z_]+)/')


def allowed_includes(architecture: str) -> dict:
    table = {}
    for line in architecture.splitlines():
        row = ROW.match(line)
        if not row:
            continue
        folders = re.findall(r"`src/([a-z_]+)`", row.group(1))
        uses = set(re.findall(r"`([a-z_]+)`", row.group(3)))
        for folder in folders:
            table[folder] = uses
    return table


def violations(root: pathlib.Path) -> list:
    table = allowed_includes((root / "docs" / "architecture.md").read_text(encoding="utf-8"))
    source = root / "src"
    ours = {entry.name for entry in source.iterdir() if entry.is_dir()}
    found = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".h", ".cpp") or not path.is_file():
            continue
        folder = path.relative_to(source).parts[0]
        if folder not in table:
            found.append(f"{path.relative_to(root)}: folder '{folder}' has no row in the table")
            continue
        lines = path.read_text(encoding="utf-8", errors="replace").splitlines()
        for number, line in enumerate(lines, 1):
            include = INCLUDE.match(line)
            if not include:
                continue
            target = include.group(1)
            if target in ours and target != folder and target not in table[folder]:
                found.append(f"{path.relative_to(root)}:{number}: {folder} may not include {target} ({line.strip()})")
    return found


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent)
    found = violations(root)
    for line in found:
        print(line)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
