#!/usr/bin/env python3
"""scripts/run.sh as a user runs it from a folder of their own, in a clone
whose build step is a stand-in (printing on its standard output, as ninja
does) and whose render tool is the built one: the files named are the
caller's, the default output stays in the clone's build tree, IN "-" reads
the standard input (a stream of unknown length too), OUT "-" gives a WAV
file on the standard output and nothing else, and a file that cannot be
opened is named with the reason.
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


def sox_frames(path):
    """The frames sox reads of a WAV file, None where it refuses it."""
    done = subprocess.run(["sox", "--i", "-s", str(path)], capture_output=True, text=True)
    return int(done.stdout) if done.returncode == 0 and done.stdout.strip().isdigit() else None


has_sox = shutil.which("sox") is not None
if not has_sox and os.environ.get("CI") == "true":
    failures.append("sox is not installed (Debian package sox): the standard output's WAV file goes unread")


with tempfile.TemporaryDirectory() as folder:
    top = pathlib.Path(folder)
    clone = top / "clone"
    (clone / "scripts").mkdir(parents=True)
    (clone / "build/release/tools").mkdir(parents=True)
    shutil.copy(run_sh, clone / "scripts/run.sh")
    # The options every script shares, which it sources from beside it.
    shutil.copy(pathlib.Path(run_sh).parent / "options.sh", clone / "scripts/options.sh")
    # The build step notes the folder it runs in, reads what its standard
    # input holds and prints a line as ninja does, and builds nothing.
    (clone / "scripts/build.sh").write_text('#!/usr/bin/env bash\npwd > "$(dirname "$0")/built-in"\n'
                                           'cat > /dev/null\n'
                                           'echo "[0/2] Re-checking globbed directories..."\n')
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
    pluck = (work / "pluck.wav").read_bytes()
    # The same as a writer to a pipe gives it: its sizes left open.
    data = pluck.index(b"data")
    stream = pluck[:4] + b"\xff" * 4 + pluck[8:data + 4] + b"\xff" * 4 + pluck[data + 8:]
    default = clone / "build/release/vellisant-render.wav"
    stdout = work / "stdout.wav"
    demo = ["--rate", "44100", "--seconds", "0.01"]

    cases = [
        # (arguments, the standard input, the file it writes, frames)
        (["pluck.wav", "out.wav"], None, work / "out.wav", 1000),
        (["pluck.wav", "takes/out.wav"], None, work / "takes/out.wav", 1000),
        (["./pluck.wav"], None, default, 1000),
        (demo, None, default, 441),
        (["--demo", "out.wav", *demo], None, work / "out.wav", 441),
        (["-", "out.wav"], pluck, work / "out.wav", 1000),
        (["-", "out.wav"], stream, work / "out.wav", 1000),
        (["pluck.wav", "-"], None, stdout, 1000),
        (["-", "-"], pluck, stdout, 1000),
    ]
    for arguments, given, written, frames in cases:
        for old in (default, work / "out.wav", stdout):
            if old.exists():
                old.unlink()
        what = f"run.sh {' '.join(arguments)}" + (" from a pipe" if given is not None else "")
        done = subprocess.run(["bash", str(clone / "scripts/run.sh"), *arguments, "--plugin", "../effects/effect.so"],
                              cwd=work, input=given if given is not None else b"", capture_output=True)
        if written == stdout:
            stdout.write_bytes(done.stdout)
        else:
            expect(f"{what} wrote on its standard output", done.stdout == b"", done.stdout[:200])
        expect(f"{what} failed ({done.returncode})", done.returncode == 0, done.stderr.decode())
        expect(f"{what} did not write {written}", is_wav(written, frames),
               done.stderr.decode() + f"\n{written.stat().st_size if written.exists() else 0} bytes")
        if written == stdout and has_sox:
            expect(f"sox does not read the {frames} frames {what} wrote", sox_frames(stdout) == frames)
        expect(f"run.sh {' '.join(arguments)} wrote into the clone's root", not (clone / "out.wav").exists())
        built = (clone / "scripts/built-in").read_text().strip() if (clone / "scripts/built-in").exists() else ""
        expect("the build ran outside the clone's root", built == str(clone), built)

    done = subprocess.run(["bash", str(clone / "scripts/run.sh"), "missing.wav", "out.wav"], cwd=work,
                          capture_output=True, text=True)
    # The build's line goes to the error output, before the tool's.
    expect("a missing input is not named with the reason",
           done.returncode == 1 and done.stderr.endswith(f"\nvellisant-render: cannot open missing.wav: {os.strerror(2)}\n"),
           done.stderr)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("run.sh takes the caller's paths and streams")
