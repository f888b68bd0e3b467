#!/usr/bin/env bash
# Runs a fuzz target with libFuzzer for a while:
#   scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
#   scripts/fuzz.sh --list
#   scripts/fuzz.sh --build      builds every target and runs none
#   scripts/fuzz.sh --check      builds every target unoptimised and without
#                                debug information, only to see that each
#                                compiles and links (scripts/test.sh and the
#                                ctest test)
# Without clang and its libFuzzer it says so and exits 77 (ctest: skipped).
# TARGET is the name in fuzz/CMakeLists.txt (ini_reader, plcsim_requests, ...).
# PLCSUITE_JOBS=N caps the build jobs.
# The targets are built with clang, the sanitizers and coverage in
# build-fuzz (FUZZ_BUILD_DIR=... to change it). The run starts from the seed
# corpus fuzz/corpus/TARGET and keeps what it finds in
# build-fuzz/corpus/TARGET; a crashing input is written to
# build-fuzz/crashes/TARGET/ and the script fails. Copy such an input into
# fuzz/corpus/TARGET/ once the fault is mended, so that the replay test
# keeps it fixed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz}
# Build jobs, as scripts/test.sh takes them (PLCSUITE_JOBS on a shared machine).
jobs=${PLCSUITE_JOBS:-$(nproc 2>/dev/null || echo 2)}
targets() { sed -n 's/^ *plcsuite_fuzz(\([a-z0-9_]*\).*/\1/p' "$top/fuzz/CMakeLists.txt"; }
if [ "${1:-}" = --list ]; then targets; exit 0; fi
cc=${FUZZ_CC:-clang} cxx=${FUZZ_CXX:-clang++}
# clang alone is not enough: libFuzzer comes with its run-time libraries.
if ! command -v "$cxx" >/dev/null ||
   ! echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' |
     "$cxx" -fsanitize=fuzzer -x c++ - -o /dev/null 2>/dev/null; then
  echo "fuzz.sh: $cxx with libFuzzer is not installed (apt-get install clang): nothing built"
  exit 77
fi
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$top}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
# The fuzzing build is optimised, with debug information for the reports.
# The check only compiles and links: a build type without flags (-O0, no
# debug information) takes half the compile time.
build_type=RelWithDebInfo
[ "${1:-}" = --check ] && build_type=Check
# Configures the folder (again when it was made for the other build type)
# and builds the fuzz_ targets named. The lock keeps several runs started
# at once from building one folder together.
build_targets() {
  mkdir -p "$build"
  (
    flock 9
    if ! grep -qx "CMAKE_BUILD_TYPE:STRING=$build_type" "$build/CMakeCache.txt" 2>/dev/null; then
      CC=$cc CXX=$cxx cmake -S "$top" -B "$build" "${generator[@]}" \
        -DCMAKE_BUILD_TYPE=$build_type -DPLCSUITE_FUZZ=ON -DPLCSUITE_WITH_QT=OFF \
        -DPLCSUITE_BENCHMARKS=OFF >/dev/null
    fi
    cmake --build "$build" -j "$jobs" --target "$@"
  ) 9>"$build/.configure.lock"
}
mapfile -t all < <(targets)
if [ "${1:-}" = --build ] || [ "${1:-}" = --check ]; then
  build_targets "${all[@]/#/fuzz_}"
  exit 0
fi
[ $# -ge 2 ] || { echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...] | --list | --build | --check"; exit 2; }
target=$1 seconds=$2
shift 2
targets | grep -qx "$target" || { echo "fuzz.sh: no target $target (scripts/fuzz.sh --list)"; exit 2; }
[ -d "$top/fuzz/corpus/$target" ] || { echo "fuzz.sh: no seed corpus fuzz/corpus/$target"; exit 2; }
build_targets "fuzz_$target"
work=$build/corpus/$target
crashes=$build/crashes/$target
mkdir -p "$work" "$crashes"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
# New inputs go into the first folder; the seeds in the repository stay as
# they are.
exec "$build/bin/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -artifact_prefix="$crashes/" -print_final_stats=1 "$@" "$work" "$top/fuzz/corpus/$target"
