#!/usr/bin/env bash
# build.sh PRESET: configures and builds one CMake preset (default: release).
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}
bash scripts/install-deps.sh
cmake --preset "$preset" -DVELLISANT_WERROR="${VELLISANT_WERROR:-OFF}" >/dev/null
cmake --build --preset "$preset"
