#!/usr/bin/env bash
# install.sh [--system [--prefix DIR]]: installs the built plug-ins
# (Vellisant.so and the bundles Vellisant.vst3 and Vellisant.lv2, cmake
# --install build/release, see the README's Install) and the JACK client
# vellisant-jack beside them: for the user who runs it, ~/.vst, ~/.vst3,
# ~/.lv2 and ~/.local/bin; with --system, for every user, PREFIX/lib/vst,
# PREFIX/lib/vst3, PREFIX/lib/lv2 and PREFIX/bin (PREFIX /usr/local unless
# --prefix gives another; run it with sudo). DESTDIR is honoured.
# cmake --build build/release --target uninstall undoes either.
set -euo pipefail
source "$(dirname "$0")/options.sh"
system=0
prefix=()
while (($#)); do
  case $1 in
    -h | --help)
      usage
      exit 0
      ;;
    --system) system=1 ;;
    --prefix)
      if (($# < 2)) || [[ -z $2 ]]; then
        echo "install: --prefix needs a folder (--help shows the usage)" >&2
        exit 2
      fi
      prefix=(--prefix "$2")
      shift
      ;;
    *)
      echo "install: $1 is not an option (--help shows the usage)" >&2
      exit 2
      ;;
  esac
  shift
done
if ((${#prefix[@]} && !system)); then
  echo "install: --prefix is for the install for every user (--system); the user's goes to the home" >&2
  exit 2
fi
cd "$(dirname "$0")/.."
build=build/release
if [[ ! -x $build/tools/vellisant-jack || ! -f $build/src/Vellisant.so || ! -f $build/Vellisant.lv2/manifest.ttl ]]; then
  echo "install: build first: bash scripts/run.sh (or bash scripts/build.sh release)" >&2
  exit 1
fi
if ((system)); then
  cmake --install "$build" --component system "${prefix[@]}"
  cmake --install "$build" --component jack-system "${prefix[@]}"
else
  cmake --install "$build"
  cmake --install "$build" --component jack
fi
