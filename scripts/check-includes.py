#!/usr/bin/env python3
"""usage: check-includes.py [--write-readme] [--root DIR]

Holds the code to the library graph of cmake/libraries.txt (of the clone it
lies in, or of DIR); --write-readme writes the graph into the README.

Each source file under src/ belongs to the library whose folder is the
longest prefix of its path; an include of "folder/..." belongs likewise. A
file may include its own library and those its library uses, directly or
through them. The check also rejects a cycle, a library that names one it
never includes, a folder inside another library's folder that is not an
editor/ half, and a use across the wings: "base" uses only base, "audio"
and "gui" use base and their own wing, "top" may use any. src/entry is the
plug-in library itself and may include anything.

An include is read as the compiler finds it: a quoted path first beside the
including file, then from src/; an angle path from src/ only. A base or
audio file must not reach a GUI header by any road, also not through a file
of no library (src/entry among them), and an audio file names no class the
GUI wing or an editor half defines (a class of a top-wing library, such as
the editor/ folders, that no base or audio file defines), beyond the few of
GUI_NAMES_ALLOWED.

The includes between the files of one library run one way: files that
include each other, directly or in a cycle, are refused beyond the groups of
MUTUAL_INCLUDES_ALLOWED. A source file over LONG_FILE_LINES lines outside the
lane kernels is reported as a warning, which fails nothing. A member body
written under a file's own alias of its class is refused beyond
ALIAS_BODIES_ALLOWED.
"""
import fnmatch
import pathlib
import posixpath
import re
import sys

root = pathlib.Path(__file__).resolve().parent.parent
write_readme = False
arguments = sys.argv[1:]
while arguments:
    argument = arguments.pop(0)
    if argument in ("-h", "--help"):
        print(__doc__.strip())
        sys.exit(0)
    elif argument == "--write-readme":
        write_readme = True
    elif argument == "--root" and arguments:
        root = pathlib.Path(arguments.pop(0)).resolve()
    else:
        print(f"check-includes: {argument} is not an option, or lacks its value (--help shows the usage)",
              file=sys.stderr)
        sys.exit(2)
graph = root / "cmake/libraries.txt"
libraries = {}  # name -> (folder, wing, uses)
faults = []
for number, line in enumerate(graph.read_text().splitlines(), 1):
    if not re.match(r"^[a-z]", line):
        continue
    name, folder, wing, *uses = line.split()
    if wing not in ("base", "audio", "gui", "top"):
        faults.append(f"cmake/libraries.txt:{number}: {name} has no wing base, audio, gui or top")
    libraries[name] = (folder, wing, uses)
folder_of = {name: entry[0] for name, entry in libraries.items()}
name_of = {folder: name for name, folder in folder_of.items()}

for name, (folder, wing, uses) in libraries.items():
    for used in uses:
        if used not in libraries:
            faults.append(f"cmake/libraries.txt: {name} uses {used}, which is not declared")
            continue
        allowed = {"base": ("base",), "audio": ("base", "audio"), "gui": ("base", "gui")}.get(wing)
        if allowed is not None and libraries[used][1] not in allowed:
            faults.append(f"cmake/libraries.txt: {name} ({wing}) uses {used} ({libraries[used][1]})")
    for other in folder_of.values():
        if other != folder and other.startswith(folder + "/") and not other.endswith("/editor"):
            faults.append(f"cmake/libraries.txt: {name_of[other]} sits inside the folder of {name}")

# What each library reaches; a library that reaches itself is on a cycle.
reach = {}


def reached(name, path=()):
    if name in path:
        faults.append("cmake/libraries.txt: cycle " + " -> ".join(path + (name,)))
        return set()
    if name not in reach:
        found = set()
        for used in libraries[name][2]:
            if used in libraries:
                found |= {used} | reached(used, path + (name,))
        reach[name] = found
    return reach[name]


for name in libraries:
    reached(name)


def library_of(path):
    best = None
    for folder in name_of:
        if path == folder or path.startswith(folder + "/"):
            if best is None or len(folder) > len(best):
                best = folder
    return None if best is None else name_of[best]


include = re.compile(r'^\s*#\s*include\s*(?:"([^"]+)"|<([^>]+)>)')
source_root = root / "src"


def resolve(relative, text, quoted):
    """The src-relative path of the file an include reaches, or None for one
    outside src/ (a system header)."""
    if text.startswith("/"):
        absolute = pathlib.Path(posixpath.normpath(text))
        inside = source_root.resolve() in absolute.parents
        return absolute.relative_to(source_root.resolve()).as_posix() if inside else None
    roads = [posixpath.dirname(relative) + "/" + text] if quoted else []
    roads.append(text)
    if quoted and text.startswith("src/"):
        roads.append(text[len("src/"):])
    for road in roads:
        road = posixpath.normpath(road)
        if not road.startswith("../") and (source_root / road).is_file():
            return road
    # Not found: what the quoted text names, read from src/, so that the
    # folder still tells the library.
    road = posixpath.normpath(roads[0]) if quoted and text.startswith(".") else posixpath.normpath(text)
    return None if road.startswith("../") or road.startswith("/") or not quoted else road


sources = {}  # src-relative path -> [(line number, reached path)]
for source in sorted(source_root.rglob("*")):
    if source.suffix not in (".h", ".cpp", ".c", ".inc", ".inl") or not source.is_file():
        continue
    relative = source.relative_to(source_root).as_posix()
    reached_paths = []
    for number, text in enumerate(source.read_text(errors="replace").splitlines(), 1):
        match = include.match(text)
        if match:
            path = resolve(relative, match.group(1) or match.group(2), match.group(1) is not None)
            if path is not None:
                reached_paths.append((number, path))
    sources[relative] = reached_paths


def wing_of(path):
    name = library_of(path)
    return None if name is None else libraries[name][1]


def gui_header_reached(path):
    """A GUI-wing file that path includes, directly or not, or None."""
    seen, waiting = {path}, [path]
    while waiting:
        for _, target in sources.get(waiting.pop(), ()):
            if wing_of(target) == "gui":
                return target
            if target not in seen:
                seen.add(target)
                waiting.append(target)
    return None


included = {name: set() for name in libraries}
for relative, reached_paths in sources.items():
    own = library_of(relative)
    if own is None:
        if not relative.startswith("entry/"):
            faults.append(f"src/{relative}: belongs to no library of cmake/libraries.txt")
        continue
    for number, path in reached_paths:
        target = library_of(path)
        if target == own:
            continue
        if target is None:
            # A file of no library is checked by nobody: follow it.
            if libraries[own][1] in ("base", "audio"):
                header = gui_header_reached(path)
                if header is not None:
                    faults.append(f"src/{relative}:{number}: {own} reaches the GUI header {header} "
                                  f"through {path}")
            continue
        included[own].add(target)
        if target not in reach[own]:
            faults.append(f"src/{relative}:{number}: {own} includes {path} of {target}, "
                          f"which {own} does not use")

# Groups of files of one library that still include each other, each as
# the set of its files; every other such group is refused.
MUTUAL_INCLUDES_ALLOWED = []


def include_cycles():
    """The groups of two or more files of one library that reach each other
    through their includes (the strongly connected parts of the include
    graph), each with one cycle through its first file."""
    within = {}
    for path, reached_paths in sources.items():
        own = library_of(path)
        within[path] = sorted({target for _, target in reached_paths
                               if target != path and target in sources and library_of(target) == own})
    index, low, stack, on_stack, groups = {}, {}, [], set(), []
    for start in sorted(within):
        if start in index:
            continue
        work = [(start, 0)]
        while work:
            node, next_child = work.pop()
            if next_child == 0:
                index[node] = low[node] = len(index)
                stack.append(node)
                on_stack.add(node)
            children = within[node]
            if next_child < len(children):
                work.append((node, next_child + 1))
                child = children[next_child]
                if child not in index:
                    work.append((child, 0))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            if low[node] == index[node]:
                group = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    group.append(member)
                    if member == node:
                        break
                if len(group) > 1:
                    groups.append(sorted(group))
            if work:
                parent = work[-1][0]
                low[parent] = min(low[parent], low[node])
    cycles = []
    for group in groups:
        # The shortest way from the group's first file back to it.
        members, first = set(group), group[0]
        came_from, waiting, cycle = {first: None}, [first], None
        while waiting and cycle is None:
            node = waiting.pop(0)
            for child in within[node]:
                if child == first:
                    cycle = [first]
                    while node is not None:
                        cycle.insert(1, node)
                        node = came_from[node]
                    cycle = cycle[1:] + [first]
                    break
                if child in members and child not in came_from:
                    came_from[child] = node
                    waiting.append(child)
        cycles.append((group, cycle))
    return cycles


allowed_groups = [set(group) for group in MUTUAL_INCLUDES_ALLOWED]
for group, cycle in include_cycles():
    if set(group) in allowed_groups:
        continue
    line = next(number for number, target in sources[cycle[0]] if target == cycle[1])
    faults.append(f"src/{cycle[0]}:{line}: files of {library_of(cycle[0])} include each other "
                  f"({' -> '.join(cycle)}); make the includes run one way")

# The GUI classes an audio file may still name, with the files that do:
# signatures and records that hold a control, a button, a drawer or a
# bitmap as a forward-declared pointer. The services between them and the
# editor halves hand such a control on as an MObject or an MOpaquePointer.
GUI_NAMES_ALLOWED = {
    "MControl": (
        # The editor made for a parent window, and the areas it fills.
        "plugin/MAudioPlugin.h", "plugin/MAudioPlugin.cpp", "plugin/MPlugin.h",
        # Panels, toolbars and buttons the adapter's halves build.
        "adapter/MAudioEffectPluginToAudioPluginAdapter.h", "adapter/MAudioEffectPluginToAudioPluginAdapter.cpp",
        "adapter/MAdapterModulatorRow.cpp",
    ),
    "MCaptionButton": (
        # The preset bar's click handlers and the buttons it returns.
        "presets/MPresetManagerT.h",
        "adapter/MAudioEffectPluginToAudioPluginAdapter.h", "adapter/MAudioEffectPluginToAudioPluginAdapter.cpp",
    ),
    "MBitmap": (
        "plugin/MPluginParameter.h", "dsp/audiofiles/MAudioData.h", "dsp/audiofiles/MAudioData.cpp",
        "dsp/audiofiles/MWaveformDrawing.h",
    ),
    "MDrawer": (
        "shapes/envelope/MEnvelope.h", "shapes/envelope/MEnvelope.cpp", "shapes/envelope/MEnvelopePreviewDrawing.h",
    ),
    # The editor control that a plug-in's editor creation returns.
    "MAudioPluginEditor": ("plugin/MAudioPlugin.h",),
}

definition = re.compile(r"^\s*(?:template\s*<[^;{]*>\s*)?(?:class|struct)\s+(M\w+)\b(?!\s*;)", re.M)


def code_of(path):
    """The text of a file without comments and string literals, lines kept."""
    text = (source_root / path).read_text(errors="replace")
    pieces = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
    return pieces.sub(lambda m: "\n" * m.group(0).count("\n") if m.group(0)[0] == "/" else '""', text)


# The editor halves' own classes (those of the top wing's libraries, the
# editor/ folders and the editors, that no base or audio file defines) are
# refused too: an audio record that needs its editor holds an interface or
# a factory that its half installs, or the editor as an opaque MObject*.
defined = {"gui": set(), "editor": set(), "other": set()}
for path in sources:
    wing = wing_of(path)
    if wing is None:
        continue
    names = set(definition.findall(code_of(path)))
    if wing == "gui":
        defined["gui"] |= names
    elif wing == "top":
        defined["editor"] |= names
    else:
        defined["other"] |= names
gui_names = {name: "GUI" for name in defined["gui"] - defined["other"] - defined["editor"]}
gui_names.update({name: "editor" for name in defined["editor"] - defined["other"] - defined["gui"]})
if gui_names:
    named = re.compile(r"\b(" + "|".join(sorted(gui_names)) + r")\b")
    for path in sources:
        if wing_of(path) != "audio":
            continue
        for number, text in enumerate(code_of(path).splitlines(), 1):
            for found in sorted(set(named.findall(text))):
                if path not in GUI_NAMES_ALLOWED.get(found, ()):
                    faults.append(f"src/{path}:{number}: {library_of(path)} names the {gui_names[found]} "
                                  f"class {found}")

# A member body goes under its class's own name, so that a search for the
# qualified name finds it: a file's own alias (a "using X = ...;" at file
# scope) qualifies no definition, beyond the files of ALIAS_BODIES_ALLOWED.
ALIAS_BODIES_ALLOWED = ()
file_alias = re.compile(r"^using\s+(\w+)\s*=\s*([^;]+);", re.M)
for path in sources:
    if not path.endswith(".cpp") or path in ALIAS_BODIES_ALLOWED:
        continue
    code = code_of(path)
    aliases = dict(file_alias.findall(code))
    if not aliases:
        continue
    body = re.compile(r"(?:^|[\s*&>])(" + "|".join(aliases) + r")::(?:~?\w+|operator[^(\s]*)\s*[({=]")
    for number, text in enumerate(code.splitlines(), 1):
        if not text or text[0] in " \t#}":
            continue
        for alias in sorted(set(body.findall(text))):
            faults.append(f"src/{path}:{number}: a body of {aliases[alias].strip()} is written under the "
                          f"file's alias {alias}; write it under the class's own name")

for name, (_, _, uses) in libraries.items():
    for used in uses:
        if used in libraries and used not in included[name]:
            faults.append(f"cmake/libraries.txt: {name} names {used} but includes none of it")

# The README shows the same graph; it is written from cmake/libraries.txt
# (--write-readme) so that it cannot drift from it, and checked here.
def entry_links():
    text = (root / "src/CMakeLists.txt").read_text()
    match = re.search(r"target_link_libraries\(Vellisant\s+PRIVATE([^)]*)\)", text)
    names = match.group(1).split() if match else []
    return [n[len("vellisant_"):] for n in names if n.startswith("vellisant_") and n[len("vellisant_"):] in libraries]


def edge_line(name):
    folder, _, uses = libraries[name]
    named = [folder_of[u] for u in uses if u in libraries]
    return folder + (" -> " + ", ".join(named) if named else "")


def readme_graph():
    lines = []
    entry = "Vellisant.so (src/entry) -> "
    links = [folder_of[n] for n in entry_links() if libraries[n][1] != "base"]
    current = "    top    " + entry
    for i, link in enumerate(links):
        piece = link + ("," if i + 1 < len(links) else "")
        if len(current) + len(piece) + 1 > 80 and not current.endswith("-> "):
            lines.append(current.rstrip())
            current = " " * (11 + len(entry))
        current += piece + " "
    lines.append(current.rstrip())
    for name in reversed([n for n, e in libraries.items() if e[1] == "top"]):
        lines.append("           " + edge_line(name))
    lines.append("")
    audio = [edge_line(n) for n in reversed([n for n, e in libraries.items() if e[1] == "audio"])]
    gui = [edge_line(n) for n in reversed([n for n, e in libraries.items() if e[1] == "gui"])]
    width = max(len(a) for a in audio + ["audio wing"]) + 4
    lines.append("           " + "audio wing".ljust(width) + "GUI wing")
    for i in range(max(len(audio), len(gui))):
        left = audio[i] if i < len(audio) else ""
        right = gui[i] if i < len(gui) else ""
        lines.append(("           " + left.ljust(width) + right).rstrip())
    lines.append("")
    base = [n for n, e in libraries.items() if e[1] == "base"]
    lines.append("    base   " + edge_line(base[-1]) if base else "    base")
    for name in reversed(base[:-1]):
        lines.append("           " + edge_line(name))
    return lines


readme = root / "README.md"
begin_mark = "<!-- The graph below is written from cmake/libraries.txt: python3 scripts/check-includes.py --write-readme -->"
end_mark = "<!-- End of the written graph. -->"
readme_lines = readme.read_text().splitlines()
if begin_mark in readme_lines and end_mark in readme_lines:
    first = readme_lines.index(begin_mark)
    last = readme_lines.index(end_mark)
    wanted = [begin_mark, ""] + readme_graph() + ["", end_mark]
    if readme_lines[first:last + 1] != wanted:
        if write_readme:
            readme_lines[first:last + 1] = wanted
            readme.write_text("\n".join(readme_lines) + "\n")
            print("check-includes: wrote the library graph into README.md")
        else:
            faults.append("README.md: the library graph differs from cmake/libraries.txt "
                          "(python3 scripts/check-includes.py --write-readme writes it)")
else:
    faults.append("README.md: the marks around the library graph are missing")

# Long files: a warning, for a file that has outgrown one class family.
# The flanger's lane kernels are long by their unrolled steps.
LONG_FILE_LINES = 1000
for path in sources:
    if fnmatch.fnmatch(path, "effect/*Lanes*"):
        continue
    lines = len((source_root / path).read_text(errors="replace").splitlines())
    if lines > LONG_FILE_LINES:
        print(f"warning: src/{path}: {lines} lines, over {LONG_FILE_LINES:,}")

for fault in faults:
    print(fault)
if faults:
    print(f"check-includes: {len(faults)} fault(s) against the graph of cmake/libraries.txt")
    sys.exit(1)
print("check-includes: every include follows the graph of cmake/libraries.txt")
