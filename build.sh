#!/usr/bin/env bash
# Installs the Debian packages that are missing, builds, and runs.
#   ./build.sh demo    build everything and run the demo on the sample drawing
#   ./build.sh test    build and run every test, then again under the sanitizers
#   ./build.sh bench   build and run the benchmarks
#   ./build.sh fuzz [SECONDS]  build the fuzz targets with clang and run each (default 300 s)
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          libboost-dev python3-ezdxf python3-matplotlib qt6-base-dev qt6-svg-dev fonts-ipafont-gothic clang
          libclang-rt-14-dev libdxflib-dev xvfb xdotool xclip openbox x11-utils libedit-dev)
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
    ./build/bin/kvdhost examples/sample.dxf --select all -s examples/kvdupdate.lsp -s examples/demo.lsp -o out/sample-demo.dxf
    echo "Saved out/sample-demo.dxf"
    # AttNed over every device of the sample, as docs/attned.png shows it.
    ./build/bin/kvdhost examples/sample.dxf --select all -e "(sds_ATTNED)" --screenshot out/attned.png
    echo "Saved out/attned.png"
    # AttAll over the sample's devices with a pick list open, as docs/attall.png shows it.
    ./build/bin/attall_screenshot examples/sample.dxf out/attall.png
    echo "Saved out/attall.png"
    # typened over every device of the sample, as docs/typened.png shows it.
    ./build/bin/kvdhost examples/sample.dxf --select all -e "(sds_typened)" --screenshot out/typened.png
    echo "Saved out/typened.png"
    # The launcher over its example menu, as docs/tabrun.png shows it.
    ./build/bin/tabrun_screenshot examples/tabrun.txt out/tabrun.png
    echo "Saved out/tabrun.png"
    echo "To type menu items into a host: build/bin/kvdhost examples/sample.dxf --no-app -i"
    echo "and, in another terminal on a display, build/bin/tabrun (README: The launcher)."
    ;;
  test)
    install_missing
    build build
    run_tests build
    build build-asan -DKVD_SANITIZE=ON -DKVD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 \
      LSAN_OPTIONS=suppressions=$PWD/tools/lsan.supp run_tests build-asan
    # The fuzz targets, briefly, on their seed corpora.
    fuzz/run.sh 20
    ;;
  fuzz)
    install_missing
    fuzz/run.sh "${2:-300}"
    ;;
  bench)
    install_missing
    build build -DCMAKE_BUILD_TYPE=Release
    for b in build/bin/*_bench; do "$b"; done
    ;;
  *)
    sed -n '2,6p' "$0"
    exit 2
    ;;
esac
