#!/usr/bin/env bash
# test.sh [PRESET...]: installs what is missing, builds and runs every test
# of each preset (default: release), and ends with the tests that skipped,
# each with its reason. CTEST_PARALLEL_LEVEL limits the tests run at once
# (default: one per processor), CMAKE_BUILD_PARALLEL_LEVEL the build's jobs.
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"
cd "$(dirname "$0")/.."
export CTEST_PARALLEL_LEVEL=${CTEST_PARALLEL_LEVEL:-$(nproc)}
presets=("$@")
((${#presets[@]})) || presets=(release)
# The reasons the tests gave for their skips, from CTest's log of the run.
skipped() {
  python3 - "$1" <<'END'
import re, sys
try:
    log = open(sys.argv[1], errors="replace").read()
except OSError:
    sys.exit(0)
# One test's record at a time, so that no match runs on into the next.
for record in re.split(r"^(?=\d+/\d+ Test: )", log, flags=re.M):
    head = re.match(r"\d+/\d+ Test: (\S+)", record)
    if not head or not re.search(r"^Test Pass Reason:\nSkip regular expression found", record, re.M):
        continue
    why = re.search(r": Skipped\n(.*?)^\[  SKIPPED \]", record, re.S | re.M)
    reason = " ".join(why.group(1).split()) if why and why.group(1).strip() else "(no reason given)"
    print(f"  {head.group(1)}: {reason}")
END
}
status=0
for preset in "${presets[@]}"; do
  bash scripts/build.sh "$preset"
  ran=0
  ctest --preset "$preset" || ran=$?
  ((ran == 0)) || status=$ran
  reasons=$(skipped "build/$preset/Testing/Temporary/LastTest.log")
  if [[ -n $reasons ]]; then
    echo "test: the tests that skipped in $preset, and why:"
    echo "$reasons"
  fi
done
exit "$status"
