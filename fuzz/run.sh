#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each on its seed corpus for the
# given number of seconds (default 30); findings land in build-fuzz/findings/.
#   fuzz/run.sh [SECONDS] [TARGET...]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-30}
shift || true
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=(menu_file settings_file window_message reference_file clipboard_block csv_table)

cmake -S fuzz -B build-fuzz -G Ninja -Wno-dev -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build build-fuzz -j "${JOBS:-2}" --target "${targets[@]}"
mkdir -p build-fuzz/findings
for t in "${targets[@]}"; do
  work=build-fuzz/corpus/$t
  mkdir -p "$work"
  echo "== $t: ${seconds}s"
  # New inputs go to the work folder; the committed seeds stay as they are.
  build-fuzz/"$t" -max_total_time="$seconds" -print_final_stats=1 \
    -artifact_prefix=build-fuzz/findings/"$t"- "$work" fuzz/corpus/"$t"
done
