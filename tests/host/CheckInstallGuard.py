#!/usr/bin/env python3
"""The build tree's install script, run on a copy of the build tree that
lacks one of the files an install copies (a bundle or program never
built): each install, for the user and for every user, fails naming the
file, before it has recorded or copied anything, so no part-install is
left behind. The copy holds links to the built files, and its install
records are its own.
    CheckInstallGuard.py CMAKE BUILD_DIR"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile

cmake, build = sys.argv[1], pathlib.Path(sys.argv[2]).resolve()
script = (build / "tools/cmake_install.cmake").read_text()
failures = []

with tempfile.TemporaryDirectory(dir=build) as folder:
    top = pathlib.Path(folder)
    copy = top / "build"
    text = script.replace(str(build), str(copy))
    (copy / "tools").mkdir(parents=True)
    (copy / "tools/cmake_install.cmake").write_text(text)
    # The files each component's install copies, from its file(INSTALL)
    # steps; the default component's blocks also run for "Unspecified".
    guarded = {}
    for component, block in re.findall(r'^if\(CMAKE_INSTALL_COMPONENT STREQUAL "([\w-]+)".*?\n(.*?)^endif\(\)',
                                       text, re.S | re.M):
        for files in re.findall(r'FILES((?:\s+"[^"]+")+)', block):
            guarded.setdefault(component, []).extend(re.findall(r'"([^"]+)"', files))
    guarded = {component: list(dict.fromkeys(paths)) for component, paths in guarded.items()}
    if sorted(guarded) != ["Unspecified", "jack", "jack-system", "system"] or len(guarded["system"]) != 6:
        failures.append(f"the installs found: {guarded}")

    def link_all(paths, leave_out):
        for path in paths:
            target = pathlib.Path(path)
            if target.exists() or target.is_symlink():
                target.unlink()
            if path != leave_out:
                target.parent.mkdir(parents=True, exist_ok=True)
                os.link(build / target.relative_to(copy), target)

    for component, paths in guarded.items():
        for leave_out in paths:
            link_all(paths, leave_out)
            home, dest = top / "home", top / "dest"
            env = dict(os.environ, HOME=str(home), DESTDIR=str(dest))
            arguments = [cmake, "-DCMAKE_INSTALL_PREFIX=/opt/guard"]
            if component != "Unspecified":
                arguments.append(f"-DCMAKE_INSTALL_COMPONENT={component}")
            done = subprocess.run(arguments + ["-P", str(copy / "tools/cmake_install.cmake")], env=env,
                                  capture_output=True, text=True)
            said = done.stdout + done.stderr
            left = [str(p) for root in (home, dest, copy / "install-records") if root.exists()
                    for p in root.rglob("*")]
            what = f"{component} without {pathlib.Path(leave_out).relative_to(copy)}"
            if done.returncode == 0 or "nothing was installed" not in said or leave_out not in said:
                failures.append(f"{what}: exit {done.returncode}, saying\n{said}")
            if left:
                failures.append(f"{what}: left {left}")
            for root in (home, dest, copy / "install-records"):
                subprocess.run(["rm", "-rf", str(root)], check=True)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("every install fails, naming the missing file, before it copies anything")
