#!/usr/bin/env python3
"""Every script of scripts/ in a clone of its own, with the commands they
run (cmake, apt-get, sudo, clang-format, Xvfb, ...) replaced by stand-ins
that note each call: -h and --help print the usage and end with 0, an
option a script does not know is refused, named, with a status other than
0, and neither runs anything. install.sh's --system takes --prefix DIR
and gives it to both of its installs. test.sh ends with the tests CTest
skipped, each with the reason it gave.
    ScriptOptionsTest.py SCRIPTS_DIR"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

scripts = pathlib.Path(sys.argv[1]).resolve()
# ardour-sessions.sh takes its runs and formats in a form of its own.
names = ["build.sh", "test.sh", "fuzz.sh", "install-deps.sh", "install.sh", "run.sh", "screenshot.sh",
         "check-includes.py", "check-format.sh", "validate-plugin.sh"]
stand_ins = ["cmake", "ctest", "ninja", "apt-get", "sudo", "dpkg-query", "clang-format", "clang", "clang++",
             "xvfb-run", "Xvfb", "openbox", "git", "pw-jack"]
failures = []

with tempfile.TemporaryDirectory() as folder:
    top = pathlib.Path(folder)
    clone = top / "clone"
    shutil.copytree(scripts, clone / "scripts")
    calls = top / "calls"
    bin_dir = top / "bin"
    bin_dir.mkdir()
    for name in stand_ins:
        (bin_dir / name).write_text(f'#!/bin/sh\necho "{name} $*" >> "{calls}"\n')
        (bin_dir / name).chmod(0o755)
    env = dict(os.environ, PATH=f"{bin_dir}:{os.environ['PATH']}")
    env.pop("CI", None)

    def run(script, *arguments):
        if calls.exists():
            calls.unlink()
        command = [sys.executable] if script.endswith(".py") else ["bash"]
        done = subprocess.run(command + [str(clone / "scripts" / script), *arguments], cwd=top, env=env,
                              capture_output=True, text=True, timeout=60)
        return done, calls.read_text() if calls.exists() else ""

    for script in names:
        for option in ("-h", "--help"):
            done, ran = run(script, option)
            if done.returncode != 0 or not done.stdout.startswith(f"usage: {script}") or ran:
                failures.append(f"{script} {option}: exit {done.returncode}, saying\n{done.stdout}{done.stderr}"
                                f"and running\n{ran}")
        for arguments in (["--no-such-option"], ["-q"], ["--no-such-option", "--help"]):
            done, ran = run(script, *arguments)
            said = done.stderr
            if done.returncode == 0 or arguments[0] not in said or "not an option" not in said or ran:
                failures.append(f"{script} {' '.join(arguments)}: exit {done.returncode}, saying\n"
                                f"{done.stdout}{said}and running\n{ran}")

    # install.sh: the prefix goes to both installs for every user; a prefix
    # without --system (the user's install goes to the home) is refused.
    build = clone / "build/release"
    (build / "tools").mkdir(parents=True)
    (build / "src").mkdir()
    (build / "Vellisant.lv2").mkdir()
    (build / "tools/vellisant-jack").write_text("")
    (build / "tools/vellisant-jack").chmod(0o755)
    (build / "src/Vellisant.so").write_text("")
    (build / "Vellisant.lv2/manifest.ttl").write_text("")
    done, ran = run("install.sh", "--system", "--prefix", "/opt/elsewhere")
    wanted = ("cmake --install build/release --component system --prefix /opt/elsewhere\n"
              "cmake --install build/release --component jack-system --prefix /opt/elsewhere\n")
    if done.returncode != 0 or ran != wanted:
        failures.append(f"install.sh --system --prefix: exit {done.returncode}, ran\n{ran}{done.stderr}")
    done, ran = run("install.sh", "--prefix", "/opt/elsewhere")
    if done.returncode == 0 or ran:
        failures.append(f"install.sh --prefix without --system: exit {done.returncode}, ran\n{ran}")
    done, ran = run("install.sh")
    wanted = "cmake --install build/release\ncmake --install build/release --component jack\n"
    if done.returncode != 0 or ran != wanted:
        failures.append(f"install.sh: exit {done.returncode}, ran\n{ran}{done.stderr}")

    # test.sh: CTest's log, as it writes it, of a run with one test that
    # skipped (GoogleTest's words) between two that passed: only it is named.
    log = """0/2 Testing: Suite.PassesFirst
0/2 Test: Suite.PassesFirst
Command: "test_suite" "--gtest_filter=Suite.PassesFirst"
Output:
----------------------------------------------------------
[ RUN      ] Suite.PassesFirst
[       OK ] Suite.PassesFirst (0 ms)
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Passed.
"Suite.PassesFirst" end time: Dec 31 20:09 UTC
1/2 Testing: Suite.Skips
1/2 Test: Suite.Skips
Command: "test_suite" "--gtest_filter=Suite.Skips"
Output:
----------------------------------------------------------
[ RUN      ] Suite.Skips
../../tests/suite/SuiteTest.cpp:33: Skipped
sox is not installed
(Debian package sox)
[  SKIPPED ] Suite.Skips (0 ms)
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Pass Reason:
Skip regular expression found in output. Regex=[\\[  SKIPPED \\]]
"Suite.Skips" end time: Dec 31 20:09 UTC
2/2 Testing: Suite.Passes
2/2 Test: Suite.Passes
Command: "test_suite" "--gtest_filter=Suite.Passes"
Output:
----------------------------------------------------------
[ RUN      ] Suite.Passes
[       OK ] Suite.Passes (0 ms)
<end of output>
Test time =   0.01 sec
----------------------------------------------------------
Test Passed.
"Suite.Passes" end time: Dec 31 20:09 UTC
"""
    (top / "LastTest.log").write_text(log)
    (bin_dir / "ctest").write_text(f'#!/bin/sh\nmkdir -p build/release/Testing/Temporary\n'
                                   f'cp "{top}/LastTest.log" build/release/Testing/Temporary/\n')
    done, ran = run("test.sh")
    wanted = "test: the tests that skipped in release, and why:\n  Suite.Skips: sox is not installed (Debian package sox)\n"
    if done.returncode != 0 or not done.stdout.endswith(wanted):
        failures.append(f"test.sh: exit {done.returncode}, saying\n{done.stdout}{done.stderr}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print(f"{len(names)} scripts answer --help and refuse an unknown option")
