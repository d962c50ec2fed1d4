#!/bin/sh
# The "before" peer of the benchmarks that compare two builds in one run
# (bench_StateChunkCalls, bench_Lv2EntryRatio): the plug-in library and the
# LV2 bundle of an earlier revision, built in a detached worktree beside
# this one. Prints the variables that hand them to the benchmarks.
#
#   bench/build-before.sh              # main's merge base with HEAD
#   bench/build-before.sh REV [DIR]    # another revision, another folder
set -eu

cd "$(dirname "$0")/.."
REV=${1:-$(git merge-base HEAD main)}
DIR=${2:-$(pwd)-before}

if [ ! -d "$DIR" ]; then git worktree add --detach "$DIR" "$REV" >/dev/null; fi
git -C "$DIR" checkout --quiet --detach "$REV"
(cd "$DIR" && bash scripts/build.sh release Vellisant vellisant_lv2_bundle >/dev/null)

echo "VELLISANT_BEFORE_LIBRARY=$DIR/build/release/src/Vellisant.so"
echo "VELLISANT_BEFORE_LV2_BUNDLE=$DIR/build/release/Vellisant.lv2"
