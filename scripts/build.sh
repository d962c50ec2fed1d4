#!/usr/bin/env bash
# build.sh PRESET [TARGET...]: configures one CMake preset (default: release)
# and builds the given targets of it, or all of them.
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"
cd "$(dirname "$0")/.."
preset=${1:-release}
shift $(($# > 0 ? 1 : 0))
bash scripts/install-deps.sh
cmake --preset "$preset" -DVELLISANT_WERROR="${VELLISANT_WERROR:-OFF}" >/dev/null
if (($#)); then
  cmake --build --preset "$preset" --target "$@"
else
  cmake --build --preset "$preset"
fi
