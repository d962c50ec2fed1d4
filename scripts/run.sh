#!/usr/bin/env bash
# run.sh [IN.wav|- [OUT.wav]] [options]: installs what is missing, builds the
# plug-in and runs the main job: renders IN.wav (by default the built-in demo
# signal) through the built Vellisant.so into OUT.wav (by default
# build/release/vellisant-render.wav). The options are vellisant-render's.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
if [ "$#" -eq 0 ]; then
  set -- - build/release/vellisant-render.wav
fi
exec build/release/tools/vellisant-render "$@"
