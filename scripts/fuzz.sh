#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang (ASan + UBSan)
# and runs each for a while (default 30 s) from its seed corpus in
# fuzz/corpus/NAME, and from $VELLISANT_FUZZ_CORPUS/NAME when the tests made
# seeds there. With VELLISANT_FUZZ_RUNS set, each run also stops after that
# many executions (CI's short fixed runs). Findings are left as crash-* files
# in build/fuzz/.
set -euo pipefail
source "$(dirname "$0")/options.sh"
only_help_option "$@"
cd "$(dirname "$0")/.."
seconds=${1:-30}
VELLISANT_WITH_CLANG=1 bash scripts/install-deps.sh
cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELLISANT_FUZZ=ON -DVELLISANT_SANITIZE=address,undefined \
  -DVELLISANT_BUILD_TESTS=OFF -DVELLISANT_BUILD_BENCH=OFF
for source in fuzz/*.cpp; do
  name=$(basename "$source" .cpp)
  cmake --build build/fuzz --target "fuzz_$name"
  work="build/fuzz/corpus/$name"
  mkdir -p "$work"
  seeds=()
  [[ -d "fuzz/corpus/$name" ]] && seeds=("$PWD/fuzz/corpus/$name")
  [[ -n ${VELLISANT_FUZZ_CORPUS:-} && -d $VELLISANT_FUZZ_CORPUS/$name ]] && seeds+=("$VELLISANT_FUZZ_CORPUS/$name")
  limit=()
  [[ -n ${VELLISANT_FUZZ_RUNS:-} ]] && limit=(-runs="$VELLISANT_FUZZ_RUNS")
  (cd build/fuzz && "./fuzz/fuzz_$name" -max_total_time="$seconds" "${limit[@]}" -timeout=10 "../../$work" "${seeds[@]}")
done
