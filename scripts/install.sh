#!/usr/bin/env bash
# install.sh [--system]: installs the built plug-ins (Vellisant.so and the
# bundles Vellisant.vst3 and Vellisant.lv2, cmake --install build/release,
# see the README's Install) and the JACK client vellisant-jack beside them:
# for the user who runs it, ~/.vst, ~/.vst3, ~/.lv2 and ~/.local/bin; with
# --system, for every user, <prefix>/lib/vst, <prefix>/lib/vst3,
# <prefix>/lib/lv2 and <prefix>/bin (run it with sudo).
# cmake --build build/release --target uninstall undoes either.
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/release
if [[ ! -x $build/tools/vellisant-jack || ! -f $build/src/Vellisant.so || ! -f $build/Vellisant.lv2/manifest.ttl ]]; then
  echo "install: build first: bash scripts/build.sh release" >&2
  exit 1
fi
if [[ ${1:-} == --system ]]; then
  cmake --install "$build" --component system
  cmake --install "$build" --component jack-system
else
  cmake --install "$build"
  cmake --install "$build" --component jack
fi
