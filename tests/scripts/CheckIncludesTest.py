#!/usr/bin/env python3
"""The include check on a small tree of its own: the README's library graph
is written from cmake/libraries.txt, and a graph that differs is refused; an
audio file reaches no GUI header by any road; files of one library that
include each other are refused; a long file outside the lane kernels is
warned of; a member body under a file's alias of its class is refused; an
editor half's own class named in an audio file is refused beyond the
allow-list."""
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

# An audio library beside a GUI one and a top library above both.
with tempfile.TemporaryDirectory() as folder:
    root = pathlib.Path(folder)
    for made in ("cmake", "src/low", "src/face", "src/low/editor", "src/entry"):
        (root / made).mkdir(parents=True)
    (root / "cmake/libraries.txt").write_text("low         low         audio\n"
                                              "face        face        gui\n"
                                              "low_editor  low/editor  top    low face\n")
    (root / "src/low/Low.h").write_text("#pragma once\nclass MLow {};\n")
    (root / "src/face/MWidget.h").write_text("#pragma once\nclass MWidget {\n public:\n  int width = 0;\n};\n")
    (root / "src/low/editor/Panel.h").write_text('#pragma once\n#include "face/MWidget.h"\n#include "low/Low.h"\n')
    (root / "src/entry/Glue.h").write_text('#pragma once\n#include "entry/Deep.h"\n')
    (root / "src/entry/Deep.h").write_text('#pragma once\n#include "face/MWidget.h"\n')
    (root / "src/CMakeLists.txt").write_text("target_link_libraries(Vellisant PRIVATE vellisant_low_editor)\n")
    (root / "README.md").write_text("<!-- The graph below is written from cmake/libraries.txt: "
                                    "python3 scripts/check-includes.py --write-readme -->\n"
                                    "<!-- End of the written graph. -->\n")
    status, output = run(root, "--write-readme")
    expect("the tree with a GUI wing passes", status == 0, output)

    refused = [  # (what, file of low, its text, what the refusal says)
        ("a path up and across", "Up.h", '#include "../face/MWidget.h"\n', "low includes face/MWidget.h of face"),
        ("a path from the file's folder into its editor half", "Near.h", '#include "editor/Panel.h"\n',
         "low includes low/editor/Panel.h of low_editor"),
        ("an angle path", "Angle.h", "#include <face/MWidget.h>\n", "low includes face/MWidget.h of face"),
        ("a path written from the top folder", "Top.h", '#include "src/face/MWidget.h"\n',
         "low includes face/MWidget.h of face"),
        ("a header of no library between", "Through.h", '#include "entry/Glue.h"\n',
         "low reaches the GUI header face/MWidget.h through entry/Glue.h"),
        ("a forward-declared GUI class", "Names.h", "class MWidget;\nvoid Show(MWidget* widget);\n",
         "Names.h:1: low names the GUI class MWidget"),
        ("a GUI class used", "Uses.cpp", "int Width(const void* p) { return static_cast<const MWidget*>(p)->width; }\n",
         "Uses.cpp:1: low names the GUI class MWidget"),
    ]
    for what, name, text, said in refused:
        made = root / "src/low" / name
        made.write_text(text)
        status, output = run(root)
        expect(f"{what} is refused", status == 1 and said in output, output)
        made.unlink()

    (root / "src/low/Told.h").write_text('#pragma once\n// Drawn by MWidget.\nconst char* kName = "MWidget";\n')
    status, output = run(root)
    expect("a GUI class in a comment or a string passes", status == 0, output)
    (root / "src/low/Told.h").unlink()

    # The editor half's own classes are refused like the GUI wing's; a class
    # that the audio wing defines too is not the half's own.
    (root / "src/low/editor/MPanelHalf.h").write_text("#pragma once\nclass MPanelHalf {};\nclass MLow {};\n")
    halves = [  # (what, file of low, its text, refused)
        ("an editor-half class forward-declared", "Names.h", "class MPanelHalf;\nvoid Show(MPanelHalf* panel);\n",
         True),
        ("an editor-half class as a template argument", "Kind.h", "template <class T> struct K {};\nK<MPanelHalf> k;\n",
         True),
        ("a class the audio wing defines as well", "Own.h", "void Show(MLow* low);\n", False),
        ("the half held as an opaque object", "Opaque.h", "class MObject;\nMObject* panel = nullptr;\n", False),
    ]
    for what, name, text, refused in halves:
        made = root / "src/low" / name
        made.write_text(text)
        status, output = run(root)
        expect(f"{what} is {'refused' if refused else 'passed'}",
               (status == 1 and f"src/low/{name}" in output and "names the editor class MPanelHalf" in output)
               if refused else status == 0, output)
        made.unlink()

# An editor class named where a signature hands it on (GUI_NAMES_ALLOWED),
# and nowhere else.
with tempfile.TemporaryDirectory() as folder:
    root = pathlib.Path(folder)
    for made in ("cmake", "src/plugin/editor"):
        (root / made).mkdir(parents=True)
    (root / "cmake/libraries.txt").write_text("plugin         plugin         audio\n"
                                              "plugin_editor  plugin/editor  top    plugin\n")
    (root / "src/plugin/MAudioPlugin.h").write_text("#pragma once\nclass MAudioPluginEditor;\n"
                                                    "class MAudioPlugin {\n public:\n"
                                                    "  using MEditor = MAudioPluginEditor;\n};\n")
    (root / "src/plugin/editor/MAudioPluginEditor.h").write_text('#pragma once\n#include "plugin/MAudioPlugin.h"\n'
                                                                 "class MAudioPluginEditor {};\n")
    (root / "src/CMakeLists.txt").write_text("target_link_libraries(Vellisant PRIVATE vellisant_plugin_editor)\n")
    (root / "README.md").write_text("<!-- The graph below is written from cmake/libraries.txt: "
                                    "python3 scripts/check-includes.py --write-readme -->\n"
                                    "<!-- End of the written graph. -->\n")
    status, output = run(root, "--write-readme")
    expect("an editor class in a file of the allow-list passes", status == 0, output)
    (root / "src/plugin/MPluginHost.h").write_text("#pragma once\nclass MAudioPluginEditor;\n"
                                                   "MAudioPluginEditor* Open();\n")
    status, output = run(root)
    expect("the same class in a file off the allow-list is refused",
           status == 1 and "src/plugin/MPluginHost.h:2: plugin names the editor class MAudioPluginEditor" in output,
           output)

# Includes within a library, and long files.
with tempfile.TemporaryDirectory() as folder:
    root = pathlib.Path(folder)
    for made in ("cmake", "src/low", "src/effect"):
        (root / made).mkdir(parents=True)
    (root / "cmake/libraries.txt").write_text("low     low     audio\neffect  effect  audio  low\n")
    (root / "src/low/A.h").write_text('#pragma once\n#include "low/B.h"\n')
    (root / "src/low/B.h").write_text('#pragma once\n#include "low/C.h"\n')
    (root / "src/low/C.h").write_text("#pragma once\n")
    (root / "src/effect/Effect.cpp").write_text('#include "low/A.h"\n')
    (root / "src/CMakeLists.txt").write_text("target_link_libraries(Vellisant PRIVATE vellisant_effect)\n")
    (root / "README.md").write_text("<!-- The graph below is written from cmake/libraries.txt: "
                                    "python3 scripts/check-includes.py --write-readme -->\n"
                                    "<!-- End of the written graph. -->\n")
    status, output = run(root, "--write-readme")
    expect("includes that run one way pass", status == 0 and "include each other" not in output, output)

    cycles = [  # (what, file and its text, what the refusal says)
        ("two files that include each other", "C.h", '#pragma once\n#include "low/B.h"\n',
         "src/low/B.h:2: files of low include each other (low/B.h -> low/C.h -> low/B.h)"),
        ("three files in a cycle", "C.h", '#pragma once\n#include "A.h"\n',
         "src/low/A.h:2: files of low include each other (low/A.h -> low/B.h -> low/C.h -> low/A.h)"),
    ]
    for what, name, text, said in cycles:
        made = root / "src/low" / name
        kept = made.read_text()
        made.write_text(text)
        status, output = run(root)
        expect(f"{what} are refused", status == 1 and said in output, output)
        made.write_text(kept)

    lines = [  # (file, its line count, whether it is warned of)
        ("low/Long.cpp", 1001, True), ("low/Full.cpp", 1000, False), ("effect/FlangerLanesWide.cpp", 1001, False),
    ]
    for name, count, warned in lines:
        made = root / "src" / name
        made.write_text("// a line\n" * count)
        status, output = run(root)
        said = f"warning: src/{name}: {count} lines, over 1,000"
        expect(f"{name} of {count} lines {'is' if warned else 'is not'} warned of",
               status == 0 and (said in output) == warned and ("warning" in output) == warned, output)
        made.unlink()

# Member bodies and the aliases of a file.
with tempfile.TemporaryDirectory() as folder:
    root = pathlib.Path(folder)
    for made in ("cmake", "src/low"):
        (root / made).mkdir(parents=True)
    (root / "cmake/libraries.txt").write_text("low  low  audio\n")
    (root / "src/low/MThing.h").write_text("#pragma once\nclass MThing {\n public:\n  void Build();\n};\n")
    (root / "src/CMakeLists.txt").write_text("target_link_libraries(Vellisant PRIVATE vellisant_low)\n")
    (root / "README.md").write_text("<!-- The graph below is written from cmake/libraries.txt: "
                                    "python3 scripts/check-includes.py --write-readme -->\n"
                                    "<!-- End of the written graph. -->\n")
    status, output = run(root, "--write-readme")
    expect("the tree of one library passes", status == 0, output)

    head = '#include "low/MThing.h"\n\nnamespace {\n\nusing Half = MThing;\n\n}  // namespace\n\n'
    bodies = [  # (what, text after the alias, refused, the refused line)
        ("a function body under the alias", "void Half::Build() {}\n", True, 9),
        ("a body whose return type names the alias", "Half* Make();\nHalf* Half::Clone() const;\n", True, 10),
        ("a constructor under the alias", "Half::MThing() = default;\n", True, 9),
        ("an operator under the alias", "bool Half::operator==(const Half&) const = default;\n", True, 9),
        ("a static member under the alias", "int Half::count = 0;\n", True, 9),
        ("a body under the class's own name, the alias as a type", "void MThing::Build() { Half* h = this; }\n",
         False, 0),
        ("the alias qualifying a call inside a body", "void MThing::Build() {\n  Half::Other();\n}\n", False, 0),
        ("the alias in a comment", "// Half::Build() is below.\nvoid MThing::Build() {}\n", False, 0),
    ]
    for what, text, refused, line in bodies:
        made = root / "src/low/MThing.cpp"
        made.write_text(head + text)
        status, output = run(root)
        said = f"src/low/MThing.cpp:{line}: a body of MThing is written under the file's alias Half"
        expect(f"{what} is {'refused' if refused else 'passed'}",
               (status == 1 and said in output) if refused else (status == 0 and "alias" not in output), output)
        made.unlink()

for failure in failures:
    print("FAILED:", failure)
sys.exit(1 if failures else 0)
