#!/usr/bin/env bash
# fuzz.sh BUILD_DIR RUNS: runs every fuzz target of BUILD_DIR (built with
# -DVELLISANT_FUZZ=ON) for RUNS executions (10 s at most) from its seeds: fuzz/corpus/NAME
# and, when the tests made one, $VELLISANT_FUZZ_CORPUS/NAME. What a run
# adds goes to a scratch folder; the seeds are never changed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build folder}
runs=${2:-10000}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
for target in "$build"/fuzz/fuzz_*; do
  [[ -x $target ]] || continue
  name=${target##*/fuzz_}
  seeds=()
  [[ -d fuzz/corpus/$name ]] && seeds+=("fuzz/corpus/$name")
  [[ -n ${VELLISANT_FUZZ_CORPUS:-} && -d $VELLISANT_FUZZ_CORPUS/$name ]] && seeds+=("$VELLISANT_FUZZ_CORPUS/$name")
  mkdir -p "$scratch/$name"
  echo "fuzz_$name: $runs runs"
  "$target" -runs="$runs" -max_total_time=10 -max_len=65536 -timeout=10 "$scratch/$name" "${seeds[@]}" 2>&1 | tail -n 3
done
