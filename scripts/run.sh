#!/usr/bin/env bash
# run.sh [input.wav [output.wav]]: installs what is missing, builds the
# plug-in and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh release
exec build/release/tools/vellisant-render "$@"
