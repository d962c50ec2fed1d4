#!/usr/bin/env bash
# ardour-sessions.sh [RUNS [FORMAT...]] [-- TOOL-OPTION...]: the headless
# Ardour session test on the release build, RUNS times per format in a row.
# Run with -h for the whole usage.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  cat <<'USAGE'
Usage: scripts/ardour-sessions.sh [-h|--help] [RUNS [FORMAT...]] [-- TOOL-OPTION...]

Runs the headless Ardour session test (a stereo track with the plug-in, a
render, save, close, reopen, render again, compare) on the release build,
RUNS times per format in a row (default 5), the bands' sweeps following the
host's position so that the two renders agree. A fault that shows in one
run of several (a race) fails it as a crash or a difference would: any
failed run fails the script (exit 1). The last lines tally the runs that
passed per format.

FORMAT: vst2 (build/release/src/Vellisant.so), vst3
(build/release/Vellisant.vst3), lv2 (build/release/Vellisant.lv2); the
default is all three. Or control: the tools' control effect
(tools/ardourcontrol), a VST 2.4 effect with nothing of the framework in it
and as many parameters as the product; whatever fails with it as well is
Ardour's own fault, not the plug-in's.

Render: the tool's default, Ardour's bounce with processing (the track
through the plug-in, no export machinery). Debian's Ardour 7.3 crashes in
its own export with plug-ins of thousands of parameters now and then, with
or without this one, so a series uses the bounce; pass "-- --render export"
for the export.

Options after "--" go to the session tool as they are (--render, --tol,
--block, --seconds, --set N=V, --keep DIR; see its README).

The session tool is a host-side tool, never part of the project: it is
found in $VELLISANT_ARDOUR_TOOLS, else in ../shared/tools/ardour beside the
project. Ardour itself is Debian's, installed when missing. Without the
tool or Ardour the script says so and skips (exit 0), except under CI=true,
where that fails it. Each run's output goes to build/ardour-sessions/
FORMAT-N.log ($VELLISANT_ARDOUR_LOGS to change it).
USAGE
}

positional=()
passed_on=()
while (($#)); do
  case $1 in
    -h | --help)
      usage
      exit 0
      ;;
    --)
      shift
      passed_on=("$@")
      break
      ;;
    -*)
      echo "ardour-sessions: unknown option $1 (tool options go after --; see --help)" >&2
      exit 2
      ;;
    *) positional+=("$1") ;;
  esac
  shift
done

runs=${positional[0]:-5}
if ! [[ $runs =~ ^[1-9][0-9]*$ ]]; then
  echo "ardour-sessions: RUNS must be a positive count, not \"$runs\" (see --help)" >&2
  exit 2
fi
formats=("${positional[@]:1}")
((${#formats[@]})) || formats=(vst2 vst3 lv2)
logs=${VELLISANT_ARDOUR_LOGS:-build/ardour-sessions}
library=build/release/src/Vellisant.so
bundle=build/release/Vellisant.vst3
lv2bundle=build/release/Vellisant.lv2
lv2uri=https://quorvane.com/plugins/vellisant
control=build/release/tools/VellisantControl.so

missing() {
  if [[ ${CI:-} == true ]]; then
    echo "ardour-sessions: $1" >&2
    exit 1
  fi
  echo "ardour-sessions: $1: skipped"
  exit 0
}

for format in "${formats[@]}"; do
  case $format in
    vst2 | vst3 | lv2 | control) ;;
    *)
      echo "ardour-sessions: unknown format $format (vst2, vst3, lv2 or control)" >&2
      exit 2
      ;;
  esac
done

tools=
for candidate in ${VELLISANT_ARDOUR_TOOLS:-} ../shared/tools/ardour; do
  if [[ -x $candidate/session-test.sh ]]; then
    tools=$(cd "$candidate" && pwd)
    break
  fi
done
[[ -n $tools ]] || missing "no session tool (set VELLISANT_ARDOUR_TOOLS or put it in ../shared/tools/ardour)"
for format in "${formats[@]}"; do
  case $format in
    vst2) [[ -f $library ]] && continue ;;
    vst3) [[ -d $bundle ]] && continue ;;
    lv2) [[ -f $lv2bundle/manifest.ttl ]] && continue ;;
    control) [[ -f $control ]] && continue ;;
  esac
  echo "ardour-sessions: no release build of $format (build it first: bash scripts/build.sh release)" >&2
  exit 1
done

bash scripts/install-deps.sh ardour python3-numpy || missing "Ardour could not be installed"
[[ -x /usr/lib/ardour7/luasession ]] || missing "no Ardour 7 (/usr/lib/ardour7/luasession)"

mkdir -p "$logs"
failed=0
total=0
tallies=()
for format in "${formats[@]}"; do
  plugin=(--vst2 "$library")
  [[ $format == vst3 ]] && plugin=(--vst3 "$bundle")
  [[ $format == lv2 ]] && plugin=(--lv2 "$lv2uri" --lv2-bundle "$lv2bundle")
  [[ $format == control ]] && plugin=(--vst2 "$control")
  passed=0
  for run in $(seq "$runs"); do
    log=$logs/$format-$run.log
    total=$((total + 1))
    started=$SECONDS
    if "$tools/session-test.sh" "${plugin[@]}" --set 26=1 --set 46=1 --set 66=1 "${passed_on[@]}" >"$log" 2>&1; then
      passed=$((passed + 1))
      echo "ardour-sessions: $format run $run passed ($((SECONDS - started)) s)"
    else
      failed=$((failed + 1))
      echo "ardour-sessions: $format run $run FAILED: $(tail -n 1 "$log") (whole output in $log)"
    fi
  done
  tallies+=("$format: $passed of $runs runs passed")
done

for tally in "${tallies[@]}"; do echo "ardour-sessions: $tally"; done
if ((failed)); then
  echo "ardour-sessions: $failed of $total runs failed"
  exit 1
fi
echo "ardour-sessions: all $total runs passed"
