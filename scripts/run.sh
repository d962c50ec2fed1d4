#!/usr/bin/env bash
# run.sh [IN.wav|- [OUT.wav]] [options]: installs what is missing, builds the
# plug-in and runs the main job: renders IN.wav (by default the built-in demo
# signal) through the built Vellisant.so into OUT.wav (by default
# build/release/vellisant-render.wav). The options are vellisant-render's.
# It builds only the plug-in library (with its style file and the pack tool
# that draws it) and the host tools; scripts/test.sh builds the tests and
# benchmarks.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release Vellisant vellisant_style_file vellisant-render vellisant-host
if [ "$#" -eq 0 ]; then
  set -- - build/release/vellisant-render.wav
fi
exec build/release/tools/vellisant-render "$@"
