#!/usr/bin/env python3
"""scripts/run.sh as a user runs it from a folder of their own, in a clone
whose build step is a stand-in and whose render tool is the built one: the
files named are the caller's, the default output stays in the clone's build
tree, and a file that cannot be opened is named with the reason.
    RunScriptTest.py RUN_SH RENDER_TOOL EFFECT_LIBRARY"""
import os
import pathlib
import shutil
import struct
import subprocess
import sys
import tempfile
import wave

run_sh, render, effect = (pathlib.Path(argument).resolve() for argument in sys.argv[1:4])
failures = []


def expect(what, condition, detail=""):
    if not condition:
        failures.append(f"{what}\n{detail}")


def is_wav(path, frames):
    try:
        with open(path, "rb") as f:
            head = f.read(44)
        return head[:4] == b"RIFF" and head[8:12] == b"WAVE" and path.stat().st_size == 58 + frames * 8
    except OSError:
        return False


with tempfile.TemporaryDirectory() as folder:
    top = pathlib.Path(folder)
    clone = top / "clone"
    (clone / "scripts").mkdir(parents=True)
    (clone / "build/release/tools").mkdir(parents=True)
    shutil.copy(run_sh, clone / "scripts/run.sh")
    # The build step notes the folder it runs in and builds nothing.
    (clone / "scripts/build.sh").write_text('#!/usr/bin/env bash\npwd > "$(dirname "$0")/built-in"\n')
    (clone / "build/release/tools/vellisant-render").symlink_to(render)
    (top / "effects").mkdir()
    shutil.copy(effect, top / "effects/effect.so")
    work = top / "work"
    (work / "takes").mkdir(parents=True)
    with wave.open(str(work / "pluck.wav"), "wb") as pluck:
        pluck.setnchannels(2)
        pluck.setsampwidth(2)
        pluck.setframerate(44100)
        pluck.writeframes(b"".join(struct.pack("<hh", k, -k) for k in range(1000)))
    default = clone / "build/release/vellisant-render.wav"

    cases = [
        # (arguments, the file it writes, frames)
        (["pluck.wav", "out.wav"], work / "out.wav", 1000),
        (["pluck.wav", "takes/out.wav"], work / "takes/out.wav", 1000),
        (["./pluck.wav"], default, 1000),
        (["--seconds", "0.01"], default, 441),
    ]
    for arguments, written, frames in cases:
        if default.exists():
            default.unlink()
        done = subprocess.run(["bash", str(clone / "scripts/run.sh"), *arguments, "--plugin", "../effects/effect.so",
                               "--rate", "44100"], cwd=work, capture_output=True, text=True)
        expect(f"run.sh {' '.join(arguments)} failed ({done.returncode})", done.returncode == 0, done.stderr)
        expect(f"run.sh {' '.join(arguments)} did not write {written}", is_wav(written, frames), done.stderr)
        expect(f"run.sh {' '.join(arguments)} wrote into the clone's root", not (clone / "out.wav").exists())
        built = (clone / "scripts/built-in").read_text().strip() if (clone / "scripts/built-in").exists() else ""
        expect("the build ran outside the clone's root", built == str(clone), built)

    done = subprocess.run(["bash", str(clone / "scripts/run.sh"), "missing.wav", "out.wav"], cwd=work,
                          capture_output=True, text=True)
    expect("a missing input is not named with the reason",
           done.returncode == 1 and done.stderr == f"vellisant-render: cannot open missing.wav: {os.strerror(2)}\n",
           done.stderr)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("run.sh takes the caller's paths")
