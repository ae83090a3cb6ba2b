#!/usr/bin/env bash
# Runs one fuzz target on its corpus for a while (after ./build.sh fuzz has built it).
#   fuzz/run.sh TARGET SECONDS [libFuzzer options...]
# The committed corpus fuzz/corpus/TARGET/ is read, never written: new inputs
# go to build-fuzz/corpus/TARGET/, and a finding is saved in
# build-fuzz/findings/TARGET/ and makes the script fail. Add a finding's input
# to fuzz/corpus/TARGET/ once it is fixed.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -lt 2 ]; then
  sed -n '2,7p' "$0"
  exit 2
fi
target=$1
seconds=$2
shift 2
program=build-fuzz/bin/fuzz_$target
if [ ! -x "$program" ]; then
  echo "no $program: build the fuzz targets first (./build.sh fuzz)" >&2
  exit 2
fi
mkdir -p "build-fuzz/corpus/$target" "build-fuzz/findings/$target"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
  -artifact_prefix="build-fuzz/findings/$target/" "$@" "build-fuzz/corpus/$target" "fuzz/corpus/$target"
