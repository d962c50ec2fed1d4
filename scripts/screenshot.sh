#!/usr/bin/env bash
# screenshot.sh [PLUGIN] [OUT.png]: opens the plug-in's editor in the host
# tool on a virtual X server and writes its window as a picture (by default
# the built library and docs/editor.png, the README's picture).
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"
cd "$(dirname "$0")/.."
plugin=${1:-build/release/src/Vellisant.so}
out=${2:-docs/editor.png}
host=build/release/tools/vellisant-host
if [[ ! -x $host || ! -e $plugin ]]; then
  bash scripts/build.sh release Vellisant vellisant-host
fi
mkdir -p "$(dirname "$out")"
# A fresh home, so that no saved size, style or settings of this user's
# change the picture.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  xvfb-run -a -s '-screen 0 1600x1000x24' "$host" info "$plugin" --editor 3 --screenshot "$out" | tail -2
