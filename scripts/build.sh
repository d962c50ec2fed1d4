#!/usr/bin/env bash
# build.sh PRESET [TARGET...]: configures one CMake preset (default: release)
# and builds the given targets of it, or all of them.
set -euo pipefail
usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | sed '1s/^/usage: /'; }
for argument in "$@"; do
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    -?*)
      echo "build: $argument is not an option (--help shows the usage)" >&2
      exit 2
      ;;
  esac
done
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
