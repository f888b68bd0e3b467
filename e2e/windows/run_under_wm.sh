#!/usr/bin/env bash
# The window table once under a real X server (Xvfb, 1024x768) and a small
# window manager (openbox), where windows get their frames and places as a
# user's desktop gives them: a title bar above the screen or a window that
# opens off it shows here, not on the offscreen screen. Each row runs in a
# process of its own, one after the other (the manager gives the input to
# one window at a time).
#
#   run_under_wm.sh <window_layout_tests> [gtest filter] [part/parts]
#
# With part/parts (1/24 ... 24/24) it runs every parts-th row of those the
# filter names, from the part-th on: the parts share the table out
# between them, each with its own server and manager, so that they can run
# side by side.
set -euo pipefail
tests=$1
filter=${2:-*}
part=1
parts=1
if [ -n "${3:-}" ]; then
  [[ "$3" =~ ^([0-9]+)/([0-9]+)$ ]] && part=$((10#${BASH_REMATCH[1]})) parts=$((10#${BASH_REMATCH[2]}))
  if ! [[ "$3" =~ ^[0-9]+/[0-9]+$ ]] || ((part < 1 || part > parts)); then
    echo "run_under_wm: the part is given as part/parts, 1 <= part <= parts, not \"$3\"" >&2
    exit 2
  fi
fi
for tool in Xvfb openbox; do
  if ! command -v "$tool" >/dev/null; then
    echo "run_under_wm: $tool is missing (scripts/install-deps.sh installs scripts/packages.txt)" >&2
    exit 1
  fi
done

mapfile -t rows < <("$tests" --gtest_list_tests --gtest_filter="$filter" | awk -v part="$part" -v parts="$parts" '
  /^[^ ]/ { suite = $1; next }
  /^  / { if (n++ % parts == part - 1) print suite $1 }')
[ "${#rows[@]}" -gt 0 ] || { echo "run_under_wm: no row of \"$filter\" in part $part/$parts" >&2; exit 1; }

work=$(mktemp -d "${TMPDIR:-/tmp}/plcsuite-wm-XXXXXX")
xvfb=0
wm=0
finish() {
  [ "$wm" != 0 ] && kill "$wm" 2>/dev/null && wait "$wm" 2>/dev/null
  [ "$xvfb" != 0 ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT

# Waits (at most 30 s) until the file $1 is not empty.
wait_for_file() {
  for _ in $(seq 300); do
    [ -s "$1" ] && return 0
    sleep 0.1
  done
  echo "run_under_wm: $2 did not start" >&2
  exit 1
}

# The server picks a free display and writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -auth /dev/null 3>"$work/display" 2>"$work/xvfb.log" &
xvfb=$!
wait_for_file "$work/display" Xvfb
display=":$(head -n1 "$work/display")"
# The manager runs its start-up command once it manages the screen.
DISPLAY=$display openbox --sm-disable --startup "touch $work/wm.ready" >"$work/wm.log" 2>&1 &
wm=$!
for _ in $(seq 300); do
  [ -e "$work/wm.ready" ] && break
  sleep 0.1
done
[ -e "$work/wm.ready" ] || { echo "run_under_wm: openbox did not start" >&2; cat "$work/wm.log" >&2; exit 1; }

passed=0
failed=0
failures=()
for row in "${rows[@]}"; do
  if PLCSUITE_WINDOWS_WM_DISPLAY=$display "$tests" --gtest_filter="$row" >"$work/row.log" 2>&1; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    failures+=("$row")
    [ -n "${PLCSUITE_WM_VERBOSE:-}" ] && cat "$work/row.log" >&2
    grep -E "^[^[].*: \[[^]]+\] |Expected|Which is|Failure" "$work/row.log" | grep -v "window_layout_test.cpp" >&2 || true
  fi
done
for row in "${failures[@]}"; do echo "failed under the window manager: $row" >&2; done
echo "windows-wm part $part/$parts: $passed passed, $failed failed"
[ "$failed" = 0 ]
