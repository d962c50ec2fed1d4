#!/usr/bin/env bash
# check-format.sh [FILE...]: fails when a C++ file differs from .clang-format
# (default: every tracked C++ file).
set -euo pipefail
usage() { sed -n '2,/^[^#]/s/^# \{0,1\}//p' "$0" | sed '1s/^/usage: /'; }
for argument in "$@"; do
  case $argument in
    -h | --help)
      usage
      exit 0
      ;;
    -?*)
      echo "check-format: $argument is not an option (--help shows the usage)" >&2
      exit 2
      ;;
  esac
done
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
fi
((${#files[@]})) || exit 0
clang-format --dry-run -Werror "${files[@]}"
echo "check-format: ${#files[@]} files follow .clang-format"
