#!/usr/bin/env bash
# test.sh [PRESET...]: installs what is missing, builds and runs every test
# of each preset (default: release).
set -euo pipefail
usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | sed '1s/^/usage: /'; }
for argument in "$@"; do
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    -?*)
      echo "test: $argument is not an option (--help shows the usage)" >&2
      exit 2
      ;;
  esac
done
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
presets=("$@")
((${#presets[@]})) || presets=(release)
for preset in "${presets[@]}"; do
  bash scripts/build.sh "$preset"
  ctest --preset "$preset"
done
