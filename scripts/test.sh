#!/usr/bin/env bash
# Builds the suite and runs every test.
#   PLCSUITE_SANITIZE=1  builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   BUILD_DIR=...        build folder (default: build, or build-asan with sanitizers)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
sanitize=${PLCSUITE_SANITIZE:-0}
build=${BUILD_DIR:-$top/build}
[ "$sanitize" = 1 ] && build=${BUILD_DIR:-$top/build-asan}
jobs=$(nproc 2>/dev/null || echo 2)
# Objects are cached by paths relative to the checkout, so another clone
# of the same sources compiles nothing again.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-20G}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DPLCSUITE_SANITIZE=$([ "$sanitize" = 1 ] && echo ON || echo OFF) \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" -j "$jobs"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
cd "$build"
ctest --output-on-failure -j "$((jobs * 2))" --timeout 300 "$@"
