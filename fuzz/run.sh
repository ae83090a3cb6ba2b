#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on its seed corpus for the
# given number of seconds (default 30); every target when none is named.
#   fuzz/run.sh [SECONDS] [TARGET...]
# The committed seeds in fuzz/corpus/TARGET/ are read, never written: new
# inputs go to build-fuzz/corpus/TARGET/. A finding is saved in
# build-fuzz/findings/ and makes the script fail; once it is fixed, its input
# joins the target's corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for corpus in fuzz/corpus/*/; do
    corpus=${corpus%/}
    targets+=("${corpus##*/}")
  done
fi

cmake -S fuzz -B build-fuzz -G Ninja -Wno-dev -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
cmake --build build-fuzz -j "${JOBS:-2}" --target "${targets[@]}"
mkdir -p build-fuzz/findings
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  echo "== $t: ${seconds}s"
  build-fuzz/"$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/"$t"- "$work" fuzz/corpus/"$t"
done
