#!/bin/sh
# The whole plug-in against its peers, every figure measured in one run and
# printed as a ratio against its goal. Our library and LSP Crossover Stereo
# (VST 2.4) are loaded through the tools' host by bench_PluginRatio, which
# times only the process calls; Calf Flanger (LV2) runs under lv2bench,
# which does the same. Machines here are shared and noisy: every timing runs
# ROUNDS times, interleaved with the others, and each figure is the best of
# its rounds. The fixed cost of a block is counted in instructions
# (callgrind): what a block costs beyond its samples, from the same audio
# processed in blocks of 64 and of 1024.
#
#   bench/plugin-ratio.sh              # build dir build/release, 5 rounds
#   ROUNDS=9 BUILD_DIR=build/other bench/plugin-ratio.sh
#
# Installs lilv-utils, calf-plugins, lsp-plugins-vst and valgrind (Debian)
# when they are missing. Exits 1 when a goal is missed.
set -eu

cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/release}
ROUNDS=${ROUNDS:-5}
CALF=http://calf.sourceforge.net/plugins/Flanger
LSP=/usr/lib/vst/lsp-plugins/crossover-stereo.so

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if ! command -v lv2bench >/dev/null 2>&1 || ! command -v valgrind >/dev/null 2>&1 ||
  ! lv2ls 2>/dev/null | grep -qx "$CALF" || [ ! -e "$LSP" ]; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y lilv-utils calf-plugins lsp-plugins-vst valgrind
fi

if [ ! -d "$BUILD_DIR" ]; then cmake --preset release; fi
cmake --build "$BUILD_DIR" --target bench_PluginRatio vellisant-host >/dev/null

exec python3 - "$BUILD_DIR" "$ROUNDS" "$CALF" "$LSP" <<'EOF'
import os, re, subprocess, sys, tempfile, zlib

build, rounds, calf, lsp = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
ours = os.path.join(build, "src", "Vellisant.so")
tool = os.path.join(build, "bench", "bench_PluginRatio")
work = tempfile.mkdtemp()

def run(args):
    out = subprocess.run(args, check=True, capture_output=True, text=True).stdout
    return {k: float(v) for k, v in re.findall(r"^(\w+) ([-0-9.e+]+)$", out, re.M)}

# The settings documents: our default document with its switches changed.
subprocess.run([os.path.join(build, "tools", "vellisant-host"), "render", ours, os.path.join(work, "x.wav"),
                "--seconds", "0.05", "--state-out", os.path.join(work, "default.chunk")],
               check=True, capture_output=True)
default = zlib.decompress(open(os.path.join(work, "default.chunk"), "rb").read()).decode()

def state(name, modulators=0, **attributes):
    head_end = default.index(">", default.index("<settings "))
    head, rest = default[:head_end], default[head_end:]
    for key, value in attributes.items():
        head, n = re.subn(r' %s="[^"]*"' % key, ' %s="%s"' % (key, value), head)
        assert n == 1, key
    if modulators:
        targets = ["Band %d - Advanced parameters - Delay" % (i % 6 + 1) for i in range(modulators)]
        lfos = "".join('<LFO%d><Parameter ParameterName="%s" Value="0.3" MaxValue="0.9"/></LFO%d>' % (i, t, i)
                       for i, t in enumerate(targets))
        rest = rest.replace("<LFOs/>", "<LFOs>%s</LFOs>" % lfos, 1)
    path = os.path.join(work, name + ".chunk")
    open(path, "wb").write(zlib.compress((head + rest).encode()))
    return path

one = state("one", BandCount=1)
one_sinc = state("one-sinc", BandCount=1, Sinc=1)
six = state("six", BandCount=6)
up_low = state("up-low", BandCount=1, upsampling=2, hqupsampling=0)
up_high = state("up-high", BandCount=1, upsampling=2, hqupsampling=1)
six_modulated = state("six-modulated", modulators=4, BandCount=6)
modulators_on = ["--set", "134=1", "--set", "138=1", "--set", "142=1", "--set", "146=1"]
# LSP Crossover with five splits (six bands), analysers as they come.
lsp_six = ["--set", "12=0.5", "--set", "16=0.5"]

# The system libraries our library links (the window system, TLS, fonts,
# images, FFTW), loaded ahead as a host that already uses them has them:
# an informative second figure of instantiation.
ldd = subprocess.run(["ldd", ours], check=True, capture_output=True, text=True).stdout
preload = ":".join(m.group(1) for m in re.finditer(r"=> (/\S+)", ldd))
preloaded = dict(os.environ, LD_PRELOAD=preload)

def run_preloaded(args):
    out = subprocess.run(args, check=True, capture_output=True, text=True, env=preloaded).stdout
    return {k: float(v) for k, v in re.findall(r"^(\w+) ([-0-9.e+]+)$", out, re.M)}

best = {}
def keep(key, value, larger=False):
    if key not in best or (value > best[key] if larger else value < best[key]):
        best[key] = value

def calf_ns(block):
    frames = 480000
    out = subprocess.run(["lv2bench", "-n", str(frames), "-b", str(block), "-f", calf], check=True,
                         capture_output=True, text=True).stdout
    seconds = min(float(line.split()[-2]) for line in out.splitlines() if line.endswith(calf))
    return seconds / (frames * 2) * 1e9

def process(key, library, block, *options):
    r = run([tool, "process", library, str(block), "--seconds", "1", "--rounds", "2", *options])
    keep(key + " ns", r["ns_per_sample_channel"])
    keep(key + " rt", r["realtime_factor"], larger=True)

for _ in range(rounds):
    # The peer's time varies from one process to the next (where its
    # buffers land), so it runs three times a round.
    for _ in range(3):
        keep("calf 512", calf_ns(512))
        keep("calf 64", calf_ns(64))
    process("cubic 512", ours, 512, "--state", one)
    process("sinc 512", ours, 512, "--state", one_sinc)
    process("cubic 64", ours, 64, "--state", one)
    process("six 64", ours, 64, "--state", six)
    process("lsp 64", lsp, 64, *lsp_six)
    process("up low", ours, 512, "--state", up_low)
    process("up high", ours, 512, "--state", up_high)
    process("up low 64", ours, 64, "--state", up_low)
    process("up high 64", ours, 64, "--state", up_high)
    keep("instantiate", run([tool, "instantiate", ours, "512"])["instantiate_ms"])
    keep("lsp instantiate", run([tool, "instantiate", lsp, "512"])["instantiate_ms"])
    keep("instantiate preloaded", run_preloaded([tool, "instantiate", ours, "512"])["instantiate_ms"])
    keep("lsp instantiate preloaded", run_preloaded([tool, "instantiate", lsp, "512"])["instantiate_ms"])
    keep("memory", run([tool, "memory", ours, "512", "--instances", "8"])["resident_mb_per_instance"])
    keep("lsp memory", run([tool, "memory", lsp, "512", "--instances", "8"])["resident_mb_per_instance"])
    r = run([tool, "chunk", ours, "512"])
    keep("get default", r["get_chunk_median_us"]); keep("set default", r["set_chunk_median_us"])
    r = run([tool, "chunk", ours, "512", "--state", six_modulated, *modulators_on])
    keep("get six", r["get_chunk_median_us"]); keep("set six", r["set_chunk_median_us"])
    r = run([tool, "chunk", lsp, "512"])
    keep("lsp get", r["get_chunk_median_us"]); keep("lsp set", r["set_chunk_median_us"])

# Instructions of the same 98304 frames in blocks of 64 and of 1024 (2.048
# seconds, whole blocks of both, so that both runs process the same audio):
# the difference over the difference in block count is what a block costs
# beyond its samples.
# The check for parameter changes is the inclusive count of
# InterpolationPrepare; where the compiler folded it into its caller, the
# caller's own count (ProcessInternal, the check and the sub-block loop)
# bounds it from above.
def instructions(block):
    out = os.path.join(work, "callgrind.%d" % block)
    subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out, "--collect-atstart=no",
                    "--toggle-collect=*RunBlocks*", tool, "blocks", ours, str(block), "--state", one,
                    "--seconds", "2.048"], check=True, capture_output=True)
    total = float(re.search(r"^(?:summary|totals): (\d+)", open(out).read(), re.M).group(1))
    def counts(inclusive, name):
        listing = subprocess.run(["callgrind_annotate", "--inclusive=" + inclusive, "--threshold=100", out],
                                 check=True, capture_output=True, text=True).stdout
        return [float(m.group(1).replace(",", ""))
                for m in re.finditer(r"^\s*([\d,]+) \(.*" + name, listing, re.M)]
    check = counts("yes", "InterpolationPrepare") or counts("no", r"MAudioPlugin::ProcessInternal\(")
    return total, max(check, default=0.0)
frames = 98304
(i64, check64), (i1024, _) = instructions(64), instructions(1024)
per_block = (i64 - i1024) / (frames / 64 - frames / 1024)
block64 = i64 / (frames / 64)
check = check64 / (frames / 64)

print("times in ns per sample and channel, best of %d rounds" % rounds)
print("Calf Flanger: block 512 %.2f, block 64 %.2f" % (best["calf 512"], best["calf 64"]))
print("ours, one band: cubic %.2f, sinc %.2f (block 512), cubic %.2f (block 64)"
      % (best["cubic 512 ns"], best["sinc 512 ns"], best["cubic 64 ns"]))
print("six bands, block 64: ours %.1fx real time, LSP Crossover Stereo (six bands) %.1fx"
      % (best["six 64 rt"], best["lsp 64 rt"]))
print("up-sampling x2, one band: low quality %.2f, high quality %.2f (block 512), %.2f, %.2f (block 64)"
      % (best["up low ns"], best["up high ns"], best["up low 64 ns"], best["up high 64 ns"]))
print("instantiate + first block: ours %.2f ms, LSP %.2f ms; resident per instance: ours %.2f MB, LSP %.2f MB"
      % (best["instantiate"], best["lsp instantiate"], best["memory"], best["lsp memory"]))
print("instantiate + first block with the system libraries our library links already loaded: ours %.2f ms, "
      "LSP %.2f ms" % (best["instantiate preloaded"], best["lsp instantiate preloaded"]))
print("chunk get/set, median: default %.1f/%.1f us, six bands with modulators %.1f/%.1f us, LSP %.1f/%.1f us"
      % (best["get default"], best["set default"], best["get six"], best["set six"], best["lsp get"],
         best["lsp set"]))
print("a 64-sample block: %.0f instructions; the check for parameter changes %.0f; all that a block costs "
      "beyond its samples %.0f (%.1f%%)" % (block64, check, per_block, 100.0 * per_block / block64))
rows = [
    ("one band, block 512, cubic / Calf", best["cubic 512 ns"] / best["calf 512"], "<=", 0.6),
    ("one band, block 512, sinc / Calf", best["sinc 512 ns"] / best["calf 512"], "<=", 1.6),
    ("one band, block 64, cubic / Calf", best["cubic 64 ns"] / best["calf 64"], "<=", 0.6),
    ("a block beyond its samples (instructions)", per_block, "<=", 1500.0),
    ("parameter change check / 64-sample block", check / block64, "<=", 0.05),
    ("six bands, block 64: real time / LSP's", best["six 64 rt"] / best["lsp 64 rt"], ">=", 1.0),
    ("up-sampling, block 512: low / high quality", best["up low ns"] / best["up high ns"], "<=", 0.75),
    ("up-sampling, block 64: low / high quality", best["up low 64 ns"] / best["up high 64 ns"], "<=", 0.8),
    ("instantiate + first block / LSP's", best["instantiate"] / best["lsp instantiate"], "<=", 1.0),
    ("resident memory per instance / LSP's", best["memory"] / best["lsp memory"], "<=", 1.5),
    ("getChunk, default state, median (us)", best["get default"], "<=", 20.0),
    ("setChunk, default state, median (us)", best["set default"], "<=", 50.0),
    ("getChunk, six bands, modulators on (us)", best["get six"], "<=", 300.0),
    ("setChunk, six bands, modulators on (us)", best["set six"], "<=", 300.0),
]
missed = 0
for label, value, relation, goal in rows:
    met = value <= goal if relation == "<=" else value >= goal
    missed += not met
    print(f"{label:44s} {value:9.3f}  goal {relation} {goal:<6g} {'met' if met else 'MISSED'}")
sys.exit(1 if missed else 0)
EOF
