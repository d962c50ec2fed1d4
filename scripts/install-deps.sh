#!/usr/bin/env bash
# install-deps.sh [PACKAGE...]: installs the Debian packages the build and
# the tests need, only those that are missing, so a second run is quick and
# needs no network. Given package names, it installs those instead (the
# validators' script names what they run on).
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"

# What the build needs.
build_packages=(
  cmake ninja-build g++ pkg-config ccache python3
  zlib1g-dev libfreetype-dev libpng-dev libflac-dev libmpg123-dev
  libfontconfig-dev  # the editor finds the system's fonts through fontconfig
  libfftw3-dev libssl-dev unicode-data
  libx11-dev libxext-dev libxcursor-dev libxrandr-dev  # the editor's X11 backend
  lv2-dev  # the LV2 build's headers, and the bundles of LV2's vocabularies that lv2lint reads
  libjack-jackd2-dev  # the JACK client (vellisant-jack)
)
# What only the tests, benchmarks and CI use (the README names them).
test_packages=(
  libgtest-dev libgmock-dev libbenchmark-dev
  libmp3lame-dev  # MP3 test files are encoded at test time
  clang-format  # the formatting check of .ci/run
  libpixman-1-dev  # the benchmarks compare the native blends with pixman
  libcairo2-dev  # the text, line, polygon and shape benchmarks run beside cairo's image surface
  libpango1.0-dev  # the rich-text layout benchmark runs beside Pango
  fonts-dejavu-core  # the pinned font file of the glyph tests and the default style's fallback font
  xvfb  # the X11 smoke test runs on a virtual display
  openbox  # and once more under a window manager, as on a desktop
  libxtst-dev  # the controls' and dialogs' X11 tests drive the pointer and keyboard through XTest
  sox  # the render tool's tests read its output files with a second reader
  lilv-utils jalv  # the LV2 bundle's tests: lv2info, lv2apply, jalv under a dummy JACK server
  jackd2  # the JACK client's tests' dummy server
  pipewire-bin pipewire-jack  # and once more under PipeWire's JACK (pw-jack), on its dummy driver
)
packages=("${build_packages[@]}" "${test_packages[@]}")
# Extra packages the sanitizer or fuzz configurations want.
if [[ "${VELLISANT_WITH_CLANG:-0}" == 1 ]]; then
  packages+=(clang)
fi

if (($#)); then packages=("$@"); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "install-deps: installing ${missing[*]}"
  sudo_cmd=()
  if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
