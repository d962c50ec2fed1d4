#!/usr/bin/env bash
# check-format.sh [FILE...]: fails when a C++ file differs from .clang-format
# (default: every tracked C++ file).
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"
cd "$(dirname "$0")/.."
if (($#)); then
  files=("$@")
else
  mapfile -t files < <(git ls-files '*.cpp' '*.h' '*.c')
fi
((${#files[@]})) || exit 0
clang-format --dry-run -Werror "${files[@]}"
echo "check-format: ${#files[@]} files follow .clang-format"
