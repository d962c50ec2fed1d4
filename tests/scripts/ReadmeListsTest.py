#!/usr/bin/env python3
"""The README's lists against the build, as the library graph's check holds
its graph to cmake/libraries.txt:
- the installed files (its list between marks) are those the build tree's
  install puts in place for a user, plug-ins and vellisant-jack, run here
  on a copy of the build tree (links to the built files) into a home of
  its own, and its first paragraph names each product they make;
- the packages only the tests use are scripts/install-deps.sh's
  test_packages;
- the run-time packages hold the Debian package of every library the
  installed binaries load (those they link and those they open by name),
  beyond the C and C++ run-time every system has;
- the host layer's list names the files of src/host, no more, no fewer.
    ReadmeListsTest.py README INSTALL_DEPS_SH SRC_HOST CMAKE BUILD_DIR"""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile

readme_path, deps_path, host_dir = (pathlib.Path(a).resolve() for a in sys.argv[1:4])
cmake, build = sys.argv[4], pathlib.Path(sys.argv[5]).resolve()
readme = readme_path.read_text()
failures = []


def between(begin, end):
    """The README's text between the mark that starts with `begin` and the
    mark `end`."""
    match = re.search(r"^<!-- " + re.escape(begin) + r".*?-->\n(.*?)^<!-- " + re.escape(end) + r" -->$", readme,
                      re.S | re.M)
    if match is None:
        failures.append(f"README.md: the marks '{begin}' ... '{end}' are missing")
        return ""
    return match.group(1)


def quoted(text):
    return [word for piece in re.findall(r"`([^`]+)`", text) for word in piece.split()]


# The installed files.
with tempfile.TemporaryDirectory(dir=build) as folder:
    top = pathlib.Path(folder)
    copy = top / "build"
    script = (build / "tools/cmake_install.cmake").read_text().replace(str(build), str(copy))
    (copy / "tools").mkdir(parents=True)
    (copy / "tools/cmake_install.cmake").write_text(script)
    for path in set(re.findall(r'"(' + re.escape(str(copy)) + r'/[^"]+)"', script)):
        built = build / pathlib.Path(path).relative_to(copy)
        if built.is_file():
            pathlib.Path(path).parent.mkdir(parents=True, exist_ok=True)
            os.link(built, path)
    home = top / "home"
    installed = set()
    for component in (None, "jack"):
        arguments = [cmake] + ([f"-DCMAKE_INSTALL_COMPONENT={component}"] if component else [])
        done = subprocess.run(arguments + ["-P", str(copy / "tools/cmake_install.cmake")],
                              env=dict(os.environ, HOME=str(home), DESTDIR=""), capture_output=True, text=True)
        if done.returncode != 0:
            failures.append(f"the install ({component or 'default'}) failed:\n{done.stdout}{done.stderr}")
    installed = {"~/" + p.relative_to(home).as_posix() for p in home.rglob("*") if p.is_file()}
    binaries = {name: home / name[2:] for name in installed if name.endswith(".so") or name.endswith("-jack")}
    listed = {name for name in quoted(between("The files the install puts in place", "End of the installed files."))
              if name.startswith("~/")}
    if listed != installed:
        failures.append(f"README.md's installed files differ from the install's: listed, not installed: "
                        f"{sorted(listed - installed)}; installed, not listed: {sorted(installed - listed)}")
    # The products: the first folder or file below each install folder.
    products = {re.match(r"~/(?:\.local/bin|\.\w+)/([^/]+)", name).group(1) for name in installed}
    products.discard("mstyle.qrf")
    intro = readme.split("\n## ", 1)[0]
    for product in sorted(products):
        if f"`{product}`" not in intro:
            failures.append(f"README.md's first paragraph does not name {product}")

    # The run-time packages.
    if shutil.which("dpkg") is None or shutil.which("ldconfig") is None:
        if os.environ.get("CI") == "true":
            failures.append("dpkg or ldconfig is missing: the run-time packages go unchecked")
        else:
            print("skipped the run-time packages: no dpkg or ldconfig")
    else:
        paths = {}
        for line in subprocess.run(["ldconfig", "-p"], capture_output=True, text=True).stdout.splitlines():
            match = re.match(r"\s*(\S+) \(libc6,x86-64[^)]*\) => (\S+)", line)
            if match:
                paths.setdefault(match.group(1), match.group(2))
        needed = {}
        for name, binary in sorted(binaries.items()):
            for soname in set(re.findall(rb"lib[\w+.-]*?\.so\.\d+", binary.read_bytes())):
                needed.setdefault(soname.decode(), name)

        def package(path):
            for road in (path, os.path.realpath(path), re.sub(r"^/usr/lib/", "/lib/", path),
                         re.sub(r"^/lib/", "/usr/lib/", path)):
                done = subprocess.run(["dpkg", "-S", road], capture_output=True, text=True)
                if done.returncode == 0:
                    return done.stdout.split(":")[0]
            return None

        everywhere = {"libc6", "libstdc++6", "libgcc-s1"}
        # Beyond the libraries: the editor's font, and PipeWire's JACK.
        beside = {"fonts-dejavu-core", "pipewire-jack"}
        wanted = set()
        for soname, binary in sorted(needed.items()):
            if soname not in paths:
                failures.append(f"{binary} names {soname}, which this machine does not have")
                continue
            found = package(paths[soname])
            if found is None:
                failures.append(f"{soname} ({paths[soname]}) belongs to no Debian package")
            elif found not in everywhere and not re.fullmatch(r"lib(a|ub|t|l)san\d*", found):
                # A sanitizer's runtime is the build's, not the product's.
                wanted.add(found)
        runtime = set(quoted(between("The run-time packages", "End of the run-time packages.")))
        if wanted - runtime:
            failures.append(f"README.md's run-time packages lack {sorted(wanted - runtime)}")
        if runtime - wanted - beside:
            failures.append(f"README.md's run-time packages name {sorted(runtime - wanted - beside)}, which "
                            f"nothing installed loads")

# The packages only the tests use.
deps = deps_path.read_text()
match = re.search(r"^test_packages=\((.*?)^\)", deps, re.S | re.M)
test_packages = set(re.sub(r"#[^\n]*", "", match.group(1)).split()) if match else set()
if not test_packages:
    failures.append("scripts/install-deps.sh has no test_packages")
listed = set(quoted(between("The packages only the tests", "End of the packages.")))
if listed != test_packages:
    failures.append(f"README.md's test packages differ from install-deps.sh's: listed only in the README: "
                    f"{sorted(listed - test_packages)}, only in install-deps.sh: {sorted(test_packages - listed)}")

# The host layer's files.
match = re.search(r"\(the host layer that every plug-in format needs.*?:\n(.*?);", readme, re.S)
listed = set(re.findall(r"`(M\w+)`", match.group(1))) if match else set()
files = {p.stem for p in host_dir.glob("*.h")}
if listed != files:
    failures.append(f"README.md's host layer differs from src/host: listed only in the README: "
                    f"{sorted(listed - files)}, only in src/host: {sorted(files - listed)}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the README's lists follow the build")
