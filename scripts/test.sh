#!/usr/bin/env bash
# Builds the suite and runs every test.
#   PLCSUITE_SANITIZE=1  builds with AddressSanitizer and UndefinedBehaviorSanitizer
#   BUILD_DIR=...        build folder (default: build, or build-asan with sanitizers)
#   PLCSUITE_JOBS=N      build jobs (default: the number of cores; ctest runs twice as many)
#   PLCSUITE_TEST_SLOTS=N  at most N whole-suite runs at once on this machine
#                        (default 2 when PLCSUITE_JOBS is set, a machine shared
#                        by several builds; otherwise no limit)
#   --under-load         runs the whole suite three times in a row while
#                        stress-ng keeps twice as many CPU workers busy as
#                        there are cores (the suite must not depend on a
#                        quiet machine)
# Other arguments go to ctest.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
under_load=0
if [ "${1:-}" = --under-load ]; then
  under_load=1
  shift
fi
sanitize=${PLCSUITE_SANITIZE:-0}
build=${BUILD_DIR:-$top/build}
[ "$sanitize" = 1 ] && build=${BUILD_DIR:-$top/build-asan}
jobs=${PLCSUITE_JOBS:-$(nproc 2>/dev/null || echo 2)}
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

# The check that every fuzz target builds with clang and libFuzzer
# (fuzz.EveryTargetBuildsWithLibFuzzer) has its folder built here, with
# the suite, when the run has that test: with a cold compiler cache that
# is some 20 minutes of one core, as long as any build on a busy machine,
# and no test's time limit is sure to hold it. The test then only sees
# that nothing is left to build, and tells why when something failed
# here. fuzz/CMakeLists.txt names the same folder. Skipped without clang.
if ctest -N "$@" | grep ' fuzz\.EveryTargetBuildsWithLibFuzzer$' >/dev/null; then
  checked=0
  FUZZ_BUILD_DIR="$PWD-fuzz-check" PLCSUITE_JOBS=$jobs bash "$top/scripts/fuzz.sh" --check || checked=$?
  case $checked in
    0 | 77) ;;
    *) echo "test.sh: the fuzz targets' build failed; fuzz.EveryTargetBuildsWithLibFuzzer tells why" ;;
  esac
fi

# A whole-suite run on a shared machine waits for a free slot, so that the
# machine is loaded, not swamped. The lock stays held through exec.
slots=${PLCSUITE_TEST_SLOTS:-}
[ -z "$slots" ] && [ -n "${PLCSUITE_JOBS:-}" ] && slots=2
if [ -n "$slots" ] && [ "$slots" -gt 0 ] && [ $# -eq 0 ]; then
  said=0
  while :; do
    for ((i = 1; i <= slots; i++)); do
      exec 9>"${TMPDIR:-/tmp}/plcsuite-test-slot.$i"
      flock -n 9 && break 2
    done
    [ "$said" = 1 ] || { echo "test.sh: waiting for one of $slots whole-suite slots"; said=1; }
    sleep 5
  done
fi

if [ "$under_load" = 0 ]; then
  exec ctest --output-on-failure -j "$((jobs * 2))" --timeout 300 "$@"
fi

command -v stress-ng >/dev/null || { echo "test.sh: --under-load needs stress-ng (scripts/install-deps.sh)"; exit 2; }
stress-ng --cpu "$((jobs * 2))" --quiet &
load=$!
trap 'kill "$load" 2>/dev/null; wait "$load" 2>/dev/null || true' EXIT
echo "test.sh: stress-ng --cpu $((jobs * 2)) runs (pid $load); the suite runs three times"
ctest --output-on-failure -j "$((jobs * 2))" --timeout 300 --repeat until-fail:3 "$@"
