#!/usr/bin/env python3
"""Rejects an #include that points up the library order of cmake/layers.txt.

Each source file under src/ belongs to the library whose folder is the
longest prefix of its path; an include of "folder/..." belongs likewise. A
file may include its own library and those declared before it. src/entry is
the plug-in library itself and may include anything.
"""
import pathlib
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
layers = []
for line in (root / "cmake/layers.txt").read_text().splitlines():
    if re.match(r"^[a-z]", line):
        name, folder = line.split()[:2]
        layers.append((name, folder))
rank = {folder: i for i, (_, folder) in enumerate(layers)}


def library_of(path):
    best = None
    for folder in rank:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return best


include = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
faults = []
for source in sorted((root / "src").rglob("*")):
    if source.suffix not in (".h", ".cpp", ".c", ".inc") or not source.is_file():
        continue
    relative = source.relative_to(root / "src").as_posix()
    own = library_of(relative)
    if own is None:
        continue
    for number, text in enumerate(source.read_text(errors="replace").splitlines(), 1):
        match = include.match(text)
        if not match:
            continue
        target = library_of(match.group(1))
        if target is not None and rank[target] > rank[own]:
            faults.append(f"src/{relative}:{number}: {layers[rank[own]][0]} includes "
                          f"{match.group(1)} of {layers[rank[target]][0]}, declared above it")

for fault in faults:
    print(fault)
if faults:
    print(f"check-includes: {len(faults)} include(s) against the order of cmake/layers.txt")
    sys.exit(1)
print("check-includes: every include follows the order of cmake/layers.txt")
