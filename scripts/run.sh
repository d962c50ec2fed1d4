#!/usr/bin/env bash
# run.sh [IN.wav|- [OUT.wav|-]] [options]
# run.sh --demo [OUT.wav|-] [options]
# Installs what is missing, builds the plug-in and runs the main job:
# renders IN.wav through the built Vellisant.so into OUT.wav (by default
# build/release/vellisant-render.wav in the clone). IN "-" is the standard
# input and OUT "-" the standard output, which then carries the WAV file
# alone: everything else, the build's lines included, goes to the error
# output. Without IN, or with --demo, it renders the built-in demo signal.
# IN and OUT are taken from the folder it is run in, as any command's are.
# The options are vellisant-render's: --plugin PATH, --set INDEX=VALUE,
# --block N, --rate HZ, --seconds S, --demo.
# It builds what the install puts in place, the plug-in library with its
# style file (and the pack tool that draws it), the LV2 bundle and
# vellisant-jack, and the host tools; scripts/test.sh builds the tests and
# benchmarks.
set -euo pipefail
source "$(dirname "$0")/options.sh"
# An option it does not know is refused before the build.
expect_value=0
for argument in "$@"; do
  if ((expect_value)); then
    expect_value=0
    continue
  fi
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    --plugin | --set | --block | --rate | --seconds) expect_value=1 ;;
    --demo | -) ;;
    -?*)
      echo "run: $argument is not an option (--help shows the usage)" >&2
      exit 2
      ;;
  esac
done
root=$(cd "$(dirname "$0")/.." && pwd)
# The build reads nothing of a WAV file piped in for IN "-", and writes
# nothing into the one OUT "-" gives out.
(cd "$root" && bash scripts/build.sh release Vellisant vellisant_style_file vellisant_lv2_bundle vellisant-jack \
  vellisant-render vellisant-host) \
  </dev/null >&2
# The files named: every argument that is not an option or an option's value.
files=0
demo=0
expect_value=0
for argument in "$@"; do
  if ((expect_value)); then
    expect_value=0
  elif [[ $argument == --demo ]]; then
    demo=1
  elif [[ $argument == --plugin || $argument == --set || $argument == --block || $argument == --rate ||
    $argument == --seconds ]]; then
    expect_value=1
  elif [[ $argument != --* || $argument == - ]]; then
    files=$((files + 1))
  fi
done
default_out="$root/build/release/vellisant-render.wav"
# The one file named with --demo is OUT.
if ((files == 0 && !demo)); then
  set -- --demo "$default_out" "$@"
elif ((files == 0 || (files == 1 && !demo))); then
  set -- "$@" "$default_out"
fi
exec "$root/build/release/tools/vellisant-render" "$@"
