#!/usr/bin/env bash
# test.sh [PRESET...]: installs what is missing, builds and runs every test
# of each preset (default: release).
set -euo pipefail
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
presets=("$@")
((${#presets[@]})) || presets=(release)
for preset in "${presets[@]}"; do
  bash scripts/build.sh "$preset"
  ctest --preset "$preset"
done
