#!/usr/bin/env python3
"""scripts/validate-plugin.sh in a clone of its own: it finds the validators
in $VELLISANT_VALIDATORS or in ../shared/tools/validators beside the clone
and nowhere else; where there are none it skips, saying so, except under
CI=true, where it fails. No bundle is built, so a run that found the
validators stops at that, before it starts anything.
    ValidatePluginScriptTest.py VALIDATE_PLUGIN_SH"""
import os
import pathlib
import shutil
import subprocess
import sys
import tempfile

script = pathlib.Path(sys.argv[1]).resolve()
failures = []

with tempfile.TemporaryDirectory() as folder:
    top = pathlib.Path(folder)
    clone = top / "clone"
    (clone / "scripts").mkdir(parents=True)
    shutil.copy(script, clone / "scripts/validate-plugin.sh")
    # The options every script shares, which it sources from beside it.
    shutil.copy(pathlib.Path(script).parent / "options.sh", clone / "scripts/options.sh")
    stand_ins = top / "elsewhere"
    stand_ins.mkdir()
    for name in ("vst3-validator", "pluginval"):
        (stand_ins / name).write_text("#!/bin/sh\nexit 0\n")
        (stand_ins / name).chmod(0o755)
    empty = top / "empty"
    empty.mkdir()
    no_bundle = "validate-plugin: no bundle at build/release/Vellisant.vst3"

    cases = [
        # (what, beside the clone, environment, exit status, what it says first)
        ("none, outside CI", False, {}, 0, "validate-plugin: no validators"),
        ("none, under CI=true", False, {"CI": "true"}, 1, "validate-plugin: no validators"),
        ("beside the clone", True, {"CI": "true"}, 1, no_bundle),
        ("in VELLISANT_VALIDATORS", False, {"CI": "true", "VELLISANT_VALIDATORS": str(stand_ins)}, 1, no_bundle),
        ("VELLISANT_VALIDATORS without them", True, {"VELLISANT_VALIDATORS": str(empty)}, 1,
         f"validate-plugin: VELLISANT_VALIDATORS={empty} holds no vst3-validator and pluginval"),
    ]
    for what, beside, environment, status, said in cases:
        shared = top / "shared/tools"
        if shared.exists():
            shutil.rmtree(top / "shared")
        if beside:
            shared.mkdir(parents=True)
            shutil.copytree(stand_ins, shared / "validators")
        env = {k: v for k, v in os.environ.items() if k not in ("CI", "VELLISANT_VALIDATORS")}
        env.update(environment)
        done = subprocess.run(["bash", str(clone / "scripts/validate-plugin.sh")], cwd=top, env=env,
                              capture_output=True, text=True)
        text = done.stdout + done.stderr
        if done.returncode != status or not text.startswith(said):
            failures.append(f"{what}: exit {done.returncode}, not {status}, saying\n{text}")
        if status == 0 and "skipped" not in text:
            failures.append(f"{what}: it does not say it skipped\n{text}")

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("validate-plugin.sh finds its validators, or skips or fails as it should")
