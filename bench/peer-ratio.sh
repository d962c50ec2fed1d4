#!/bin/sh
# The flanger's speed against Calf Flanger (LV2, run by lv2bench), both
# measured in one run, as ratios against their goals. Machines here are
# shared and noisy, so both sides run ROUNDS times, interleaved, and each
# figure is the fastest of its rounds.
#
#   bench/peer-ratio.sh              # build dir build/release, 5 rounds
#   ROUNDS=9 BUILD_DIR=build/other bench/peer-ratio.sh
#
# Installs lilv-utils and calf-plugins (Debian) when they are missing.
# Exits 1 when a goal is missed.
set -eu

cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build/release}
ROUNDS=${ROUNDS:-5}
PEER=http://calf.sourceforge.net/plugins/Flanger
PEER_FRAMES=480000
PEER_BLOCK=512

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

if ! command -v lv2bench >/dev/null 2>&1 || ! lv2ls 2>/dev/null | grep -qx "$PEER"; then
  as_root apt-get update
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y lilv-utils calf-plugins
fi

if [ ! -d "$BUILD_DIR" ]; then cmake --preset release; fi
cmake --build "$BUILD_DIR" --target bench_FlangerProcess >/dev/null

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

filter='BM_FlangerProcess/sinc:[01]/saturation:0/jet:0/block:1024$|BM_FlangerProcess/sinc:[01]/saturation:1/jet:1/block:1024$|BM_FlangerSixBandsRealTimeFactor/sinc:0/'
round=1
while [ "$round" -le "$ROUNDS" ]; do
  # Time for PEER_FRAMES stereo frames, the last field but one. The peer's
  # time varies by up to a factor of two from one process to the next
  # (where its buffers land), so it runs three times a round.
  for _ in 1 2 3; do
    lv2bench -n "$PEER_FRAMES" -b "$PEER_BLOCK" -f "$PEER" | awk -v uri="$PEER" '$NF == uri { print $(NF - 1) }' \
      >>"$work/peer"
  done
  "$BUILD_DIR/bench/bench_FlangerProcess" --benchmark_filter="$filter" --benchmark_min_time=0.3 \
    --benchmark_format=json >"$work/ours.$round.json" 2>/dev/null
  round=$((round + 1))
done

# The whole multiband Process, six stereo bands, IIR crossover, cubic
# reader, 48 kHz: its real-time factor (fastest of the rounds) against its
# goal, with the crossover's share read off the split timed alone.
cmake --build "$BUILD_DIR" --target bench_MultiBandProcess >/dev/null
round=1
while [ "$round" -le "$ROUNDS" ]; do
  "$BUILD_DIR/bench/bench_MultiBandProcess" --benchmark_filter='BM_MultiBandProcess/bands:6/|BM_MultiBandIIRSplit/bands:6/.*kind:[12]$' \
    --benchmark_min_time=0.3 --benchmark_format=json >"$work/multiband.$round.json" 2>/dev/null
  round=$((round + 1))
done
python3 - "$work" <<'MULTIBAND'
import glob, json, sys

work = sys.argv[1]
best = {}
for path in glob.glob(f"{work}/multiband.*.json"):
    for b in json.load(open(path))["benchmarks"]:
        if "realtime" in b:
            best[b["name"]] = max(best.get(b["name"], 0.0), b["realtime"])
kind = 2 if any(k.endswith("/kind:2") for k in best) else 1
for block in (64, 256, 512):
    whole = best[f"BM_MultiBandProcess/bands:6/block:{block}"]
    split = best[f"BM_MultiBandIIRSplit/bands:6/block:{block}/kind:{kind}"]
    print(f"six-band multiband Process, block {block}: {whole:6.1f}x real time; "
          f"IIR split alone {split:6.1f}x, about {100.0 * whole / split:.0f}% of the time")
whole = best["BM_MultiBandProcess/bands:6/block:256"]
met = whole >= 100.0
print(f"{'six-band multiband Process (block 256): real-time factor':48s} {whole:8.3f}  goal >= 100    "
      f"{'met' if met else 'MISSED'}")
if not met:
    open(f"{work}/multiband.missed", "w").close()
MULTIBAND

python3 - "$work" "$PEER_FRAMES" <<'EOF'
import glob, json, sys

work, frames = sys.argv[1], int(sys.argv[2])
peer = min(float(line) for line in open(f"{work}/peer") if line.strip())
peer_ns = peer / (frames * 2) * 1e9  # per sample and channel, two channels

best = {}
for path in glob.glob(f"{work}/ours.*.json"):
    for b in json.load(open(path))["benchmarks"]:
        name = b["name"]
        if "time/sample/channel" in b:
            value = b["time/sample/channel"] * 1e9
            best[name] = min(best.get(name, value), value)
        elif "realtime_factor" in b:
            value = b["realtime_factor"]
            best[name] = max(best.get(name, value), value)

def ours(sinc, effects):
    return best[f"BM_FlangerProcess/sinc:{sinc}/saturation:{effects}/jet:{effects}/block:1024"]

six = next(v for k, v in best.items() if k.startswith("BM_FlangerSixBandsRealTimeFactor/sinc:0/"))
print(f"Calf Flanger: {peer_ns:.2f} ns per sample and channel (fastest of its rounds)")
print(f"ours: cubic {ours(0, 0):.2f} ns, sinc {ours(1, 0):.2f} ns, "
      f"with saturation and jet: cubic {ours(0, 1):.2f} ns, sinc {ours(1, 1):.2f} ns")
rows = [
    ("cubic reader / Calf", ours(0, 0) / peer_ns, "<=", 0.5),
    ("sinc reader / Calf", ours(1, 0) / peer_ns, "<=", 2.0),
    ("cubic with saturation and jet / without", ours(0, 1) / ours(0, 0), "<=", 1.3),
    ("sinc with saturation and jet / without", ours(1, 1) / ours(1, 0), "<=", 1.3),
    ("six stereo instances, cubic: real-time factor", six, ">=", 100.0),
]
missed = 0
for label, value, relation, goal in rows:
    met = value <= goal if relation == "<=" else value >= goal
    missed += not met
    print(f"{label:48s} {value:8.3f}  goal {relation} {goal:<6g} {'met' if met else 'MISSED'}")
print("(six stereo instances side by side; the whole six-band multiband Process is measured above)")
sys.exit(1 if missed else 0)
EOF
[ ! -e "$work/multiband.missed" ]
