#!/usr/bin/env bash
# ardour-sessions.sh [RUNS [FORMAT...]]: the headless Ardour session test (a
# stereo track with the plug-in, an export, save, close, reopen, export
# again, compare) on the release build's VST 2.4 library, VST 3 bundle and
# LV2 bundle, RUNS times per format in a row (default 5), the bands' sweeps following the
# host's position so that the two renders agree. A fault that shows in one
# run of several (a race) fails it as a crash or a difference would: any
# failed run fails the script (exit 1).
# FORMAT is vst2, vst3 (the default: both), lv2 or control: the tools'
# control effect (tools/ardourcontrol), a VST 2.4 effect with nothing of the
# framework in it and as many parameters as the product. Whatever fails
# with it as well is Ardour's own fault, not the plug-in's.
# The session tool is a host-side tool, never part of the project: it is
# found in $VELLISANT_ARDOUR_TOOLS, else in ../shared/tools/ardour beside the
# project. Ardour itself is Debian's,
# installed here when missing. Without the tool or Ardour the script says
# so and skips (exit 0), except under CI=true, where that fails it. Each
# run's output goes to build/ardour-sessions/FORMAT-N.log
# ($VELLISANT_ARDOUR_LOGS to change it).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${1:-5}
formats=("${@:2}")
((${#formats[@]})) || formats=(vst2 vst3)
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
    vst2 | vst3) [[ -f $library && -d $bundle ]] && continue ;;
    lv2) [[ -f $lv2bundle/manifest.ttl ]] && continue ;;
    control) [[ -f $control ]] && continue ;;
    *)
      echo "ardour-sessions: unknown format $format (vst2, vst3, lv2 or control)" >&2
      exit 1
      ;;
  esac
  echo "ardour-sessions: no release build of $format (build it first: bash scripts/build.sh release)" >&2
  exit 1
done

bash scripts/install-deps.sh ardour python3-numpy || missing "Ardour could not be installed"
[[ -x /usr/lib/ardour7/luasession ]] || missing "no Ardour 7 (/usr/lib/ardour7/luasession)"

mkdir -p "$logs"
failed=0
total=0
for format in "${formats[@]}"; do
  plugin=(--vst2 "$library")
  [[ $format == vst3 ]] && plugin=(--vst3 "$bundle")
  [[ $format == lv2 ]] && plugin=(--lv2 "$lv2uri" --lv2-bundle "$lv2bundle")
  [[ $format == control ]] && plugin=(--vst2 "$control")
  passed=0
  for run in $(seq "$runs"); do
    log=$logs/$format-$run.log
    total=$((total + 1))
    if "$tools/session-test.sh" "${plugin[@]}" --set 26=1 --set 46=1 --set 66=1 >"$log" 2>&1; then
      passed=$((passed + 1))
    else
      failed=$((failed + 1))
      echo "ardour-sessions: $format run $run FAILED: $(tail -n 1 "$log") (whole output in $log)"
    fi
  done
  echo "ardour-sessions: $format: $passed of $runs runs passed"
done

if ((failed)); then
  echo "ardour-sessions: $failed of $total runs failed"
  exit 1
fi
echo "ardour-sessions: all $total runs passed"
