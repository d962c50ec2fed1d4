#!/usr/bin/env bash
# validate-plugin.sh [BUNDLE.vst3]: runs the two batteries plug-in makers run
# before a release on the VST 3 bundle (by default the release build's),
# on a virtual X server of its own with openbox, in a fresh home, as CI does:
#   vst3-validator -e;
#   pluginval at strictness 10;
#   pluginval at strictness 10 at odd sample rates and block sizes, fixed seed;
#   pluginval at strictness 10, twice in random order, with two fixed seeds.
# The validators are host-side tools, never part of the project. They are
# found in $VELLISANT_VALIDATORS, else in ../shared/tools/validators beside
# the clone. Where there are none the script says so and skips (exit 0),
# except under CI=true, where that fails it as any other missing need does;
# otherwise any failure fails it (exit 1). Each run's whole output goes to build/validation/NAME.log
# ($VELLISANT_VALIDATION_LOGS to change it).
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"
cd "$(dirname "$0")/.."

bundle=${1:-build/release/Vellisant.vst3}
logs=${VELLISANT_VALIDATION_LOGS:-build/validation}

has_validators() { [[ -x $1/vst3-validator && -x $1/pluginval ]]; }

if [[ -n ${VELLISANT_VALIDATORS:-} ]]; then
  validators=$VELLISANT_VALIDATORS
  if ! has_validators "$validators"; then
    echo "validate-plugin: VELLISANT_VALIDATORS=$validators holds no vst3-validator and pluginval" >&2
    exit 1
  fi
else
  validators=../shared/tools/validators
  if ! has_validators "$validators"; then
    where="set VELLISANT_VALIDATORS or put vst3-validator and pluginval in ../shared/tools/validators"
    if [[ ${CI:-} == true ]]; then
      echo "validate-plugin: no validators ($where): CI runs them, so this fails" >&2
      exit 1
    fi
    echo "validate-plugin: no validators ($where): skipped"
    exit 0
  fi
fi
validators=$(cd "$validators" && pwd)

if [[ ! -d $bundle ]]; then
  echo "validate-plugin: no bundle at $bundle (build it first: bash scripts/build.sh release)" >&2
  exit 1
fi
bundle=$(cd "$bundle" && pwd)
mkdir -p "$logs"
logs=$(cd "$logs" && pwd)

# What the validators and the virtual display need at run time, only the
# missing ones.
bash scripts/install-deps.sh libasound2 libfontconfig1 libfreetype6 xvfb openbox

# A fresh home (the plug-in and the validators keep their settings there,
# not in this user's) and a virtual display of its own, on the first free
# number, with openbox managing it.
work=$(mktemp -d)
xvfb_pid=
openbox_pid=
finish() {
  [[ -n $openbox_pid ]] && kill "$openbox_pid" 2>/dev/null && wait "$openbox_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 300); do
  [[ -s $work/display ]] && break
  sleep 0.1
done
if [[ ! -s $work/display ]]; then
  echo "validate-plugin: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=:$(tr -d '\n' <"$work/display")
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME"
# Openbox manages the display once it has run its start-up command.
openbox --sm-disable --startup "touch $work/managed" >/dev/null 2>&1 &
openbox_pid=$!
for _ in $(seq 300); do
  [[ -e $work/managed ]] && break
  sleep 0.1
done
if [[ ! -e $work/managed ]]; then
  echo "validate-plugin: openbox did not start" >&2
  exit 1
fi

failed=()
run() {
  local name=$1
  shift
  local log=$logs/$name.log start=$SECONDS
  if "$@" >"$log" 2>&1; then
    echo "validate-plugin: $name passed ($((SECONDS - start)) s)"
  else
    echo "validate-plugin: $name FAILED ($((SECONDS - start)) s; whole output in $log):"
    grep -E '^ERROR|!!!|FAILED' "$log" | head -n 40 | sed 's/^/    /' || true
    failed+=("$name")
  fi
}

pluginval=("$validators/pluginval" --strictness-level 10)
run vst3-validator "$validators/vst3-validator" -e "$bundle"
run pluginval "${pluginval[@]}" "$bundle"
run pluginval-odd-rates "${pluginval[@]}" --sample-rates 8000,22050,44100,192000 --block-sizes 1,17,333,4096 \
  --random-seed 0x34f433a "$bundle"
run pluginval-random-order-5 "${pluginval[@]}" --repeat 2 --randomise --random-seed 5 "$bundle"
run pluginval-random-order-7 "${pluginval[@]}" --repeat 2 --randomise --random-seed 7 "$bundle"

if ((${#failed[@]})); then
  echo "validate-plugin: ${#failed[@]} of 5 runs failed: ${failed[*]}"
  exit 1
fi
echo "validate-plugin: all 5 runs passed"
