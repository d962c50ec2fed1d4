#!/usr/bin/env python3
"""The include check on a small tree of its own: the README's library graph
is written from cmake/libraries.txt, and a graph that differs is refused."""
import pathlib
import subprocess
import sys
import tempfile

script = pathlib.Path(sys.argv[1]).resolve()
failures = []


def run(root, *extra):
    done = subprocess.run([sys.executable, str(script), "--root", str(root), *extra],
                          capture_output=True, text=True)
    return done.returncode, done.stdout


def expect(what, condition, output):
    if not condition:
        failures.append(f"{what}:\n{output}")


with tempfile.TemporaryDirectory() as folder:
    root = pathlib.Path(folder)
    (root / "cmake").mkdir()
    (root / "src/low").mkdir(parents=True)
    (root / "src/high").mkdir(parents=True)
    graph = root / "cmake/libraries.txt"
    graph.write_text("low   low   audio\nhigh  high  audio  low\n")
    (root / "src/low/Low.h").write_text("#pragma once\n")
    (root / "src/high/High.h").write_text('#pragma once\n#include "low/Low.h"\n')
    (root / "src/CMakeLists.txt").write_text("target_link_libraries(Vellisant PRIVATE vellisant_high)\n")
    readme = root / "README.md"
    readme.write_text("# Graph\n\n"
                      "<!-- The graph below is written from cmake/libraries.txt: "
                      "python3 scripts/check-includes.py --write-readme -->\n"
                      "<!-- End of the written graph. -->\n\nAfter.\n")

    status, output = run(root)
    expect("an empty README graph is refused", status == 1 and "README.md: the library graph" in output, output)
    status, output = run(root, "--write-readme")
    text = readme.read_text()
    expect("--write-readme writes the graph", status == 0 and "high -> low" in text and "After." in text, output)
    expect("the entry's links are listed", "Vellisant.so (src/entry) -> high" in text, text)
    status, output = run(root)
    expect("a written graph passes", status == 0, output)

    # A use declared later, with its include, and the README not written again.
    (root / "src/side").mkdir()
    (root / "src/side/Side.h").write_text("#pragma once\n")
    graph.write_text("low   low   audio\nside  side  audio\nhigh  high  audio  low side\n")
    (root / "src/high/High.h").write_text('#pragma once\n#include "low/Low.h"\n#include "side/Side.h"\n')
    status, output = run(root)
    expect("a stale graph is refused", status == 1 and "differs from cmake/libraries.txt" in output, output)

    readme.write_text("# No graph\n")
    status, output = run(root)
    expect("a README without the marks is refused", status == 1 and "marks" in output, output)

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
