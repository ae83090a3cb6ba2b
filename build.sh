#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and runs.
#   ./build.sh demo    build everything and run the demo on the sample drawing
#   ./build.sh test    build and run every test, then again under the sanitizers
#   ./build.sh bench   build and run the benchmarks
#   ./build.sh fuzz    build the fuzz targets with clang and run each briefly
#                      on its corpus (FUZZ_SECONDS each, 20 by default)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libboost-dev python3-ezdxf qt6-base-dev fonts-ipafont-gothic clang-14 libclang-rt-14-dev)
JOBS=${JOBS:-2}

install_missing() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# build DIR [cmake options...]
build() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja -Wno-dev "$@" >/dev/null
  cmake --build "$dir" -j "$JOBS"
}

run_tests() {
  local dir=$1
  ctest --test-dir "$dir" -j "$JOBS" --output-on-failure --timeout 300
}

case "${1:-demo}" in
  demo)
    install_missing
    build build
    mkdir -p out
    ./build/bin/kvdhost examples/sample.dxf -s examples/demo.lsp -o out/sample-demo.dxf
    echo "Saved out/sample-demo.dxf"
    # AttNed over every device of the sample, as docs/attned.png shows it.
    ./build/bin/kvdhost examples/sample.dxf --select all -e "(sds_ATTNED)" --screenshot out/attned.png
    echo "Saved out/attned.png"
    ;;
  test)
    install_missing
    build build
    run_tests build
    build build-asan -DKVD_SANITIZE=ON -DKVD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      run_tests build-asan
    ;;
  fuzz)
    install_missing
    CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -G Ninja -Wno-dev -DKVD_FUZZ=ON \
      -DCMAKE_BUILD_TYPE=Debug >/dev/null
    cmake --build build-fuzz -j "$JOBS" --target fuzz_targets
    for program in build-fuzz/bin/fuzz_*; do
      fuzz/run.sh "${program##*/fuzz_}" "${FUZZ_SECONDS:-20}"
    done
    ;;
  bench)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    for b in build/bin/*_bench; do "$b"; done
    ;;
  *)
    sed -n '2,5p' "$0"
    exit 2
    ;;
esac
