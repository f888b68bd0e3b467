#!/usr/bin/env bash
# Rounds of TAVRO killed with SIGKILL at random moments and started again
# at once, each restart timed until it collects its first value: the
# simulator on a pseudo-terminal as COM1 counting DT0 up, stations 1 to 3
# selected, and event V10 (the demo's file event) set every 50 ms.
#
#   scripts/kill-loop.sh [--rounds N]
#     --rounds N    how many rounds (default 30)
#   BUILD_DIR=...   build folder (default: build); the programs are built
#                   already (tavro, tavro-mkwork, plcsim, sheetctl, commmanager)
#
# A round starts TAVRO and kills it at a random moment of its start (0-4 s),
# starts it again at once, starts the demo sheet and waits at most 60 s for
# the first value of DT0 that `sheetctl watch` takes, then kills it at a
# random moment of its collection (0-3 s); the next round starts at once.
# Load from elsewhere (other builds, stress-ng) makes the rounds harder.
# Everything runs in its own world in the temporary folder, removed at the
# end. Exit status 0 only when every restart collected again.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
rounds=30
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds)
      [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || { echo "kill-loop.sh: --rounds needs a number" >&2; exit 2; }
      rounds=$2
      shift 2
      ;;
    -h|--help) echo "usage: kill-loop.sh [--rounds N]"; exit 0 ;;
    *) echo "usage: kill-loop.sh [--rounds N]" >&2; exit 2 ;;
  esac
done
bin=$build/bin
for name in tavro tavro-mkwork plcsim sheetctl commmanager; do
  [ -x "$bin/$name" ] || { echo "kill-loop.sh: $bin/$name is not built" >&2; exit 2; }
done

source "$top/scripts/example-world.sh"
run=$(mktemp -d "${TMPDIR:-/tmp}/plcsuite-kill-loop.XXXXXX")
make_world "$run" "$bin" "kill-loop-$$" commmanager plcsim tavro tavro-mkwork sheetctl
sheetctl=$run/install/sheetctl

sim_pid=""
tavro_pid=""
watch_pid=""
events_pid=""
finish() {
  for pid in $events_pid $watch_pid $tavro_pid $sim_pid; do kill -9 "$pid" 2>/dev/null || true; done
  # The manager a killed TAVRO started outlives it: it goes with the world.
  pkill -9 -f "$run/install/" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$run"
} 2>/dev/null
trap finish EXIT
trap 'exit 130' INT TERM

# A moment of 0 to $1 seconds, in milliseconds.
moment() { printf '%d.%03d' $((RANDOM % $1)) $((RANDOM % 1000)); }

start_simulator "$run" || { echo "kill-loop.sh: the simulator did not start" >&2; exit 1; }
"$run/install/tavro-mkwork" --program "$run/install" "$run/work" >/dev/null || exit 1
# Stations 2 and 3 selected besides the demo's station 1: the selection
# flags of the local connection are 32-bit words from byte 84 (station 0).
for station in 2 3; do
  printf '\001\000\000\000' | dd of="$run/work/W_PCUNIT.PLC" bs=1 seek=$((84 + 4 * station)) conv=notrunc status=none
done

(while true; do "$sheetctl" event V10 1 >/dev/null 2>&1; sleep 0.05; done) &
events_pid=$!

start_tavro() {
  "$run/install/tavro" --headless >>"$run/tavro.log" 2>&1 &
  tavro_pid=$!
}
kill_tavro() {
  kill -9 "$tavro_pid" 2>/dev/null
  wait "$tavro_pid" 2>/dev/null
  tavro_pid=""
  if [ -n "$watch_pid" ]; then
    kill "$watch_pid" 2>/dev/null
    wait "$watch_pid" 2>/dev/null
    watch_pid=""
  fi
}
running() { "$sheetctl" status 2>/dev/null | grep -q "main program: running"; }
first_value() { grep -q "cell 2,2 station 1 type 1 format 0 word " "$run/watch.txt"; }

recovered=0
slowest=0
for ((round = 1; round <= rounds; round++)); do
  start_tavro
  sleep "$(moment 4)"
  kill_tavro
  started=$EPOCHREALTIME
  start_tavro
  value=""
  if wait_for 600 running; then
    "$sheetctl" watch >"$run/watch.txt" 2>&1 &
    watch_pid=$!
    wait_for 100 "$sheetctl" command 1 --book DEMO --sheet Sheet1 >/dev/null 2>&1
    wait_for 600 first_value && value=$EPOCHREALTIME
  fi
  if [ -n "$value" ]; then
    ms=$(( (${value/./} - ${started/./}) / 1000 ))
    recovered=$((recovered + 1))
    [ "$ms" -gt "$slowest" ] && slowest=$ms
    printf 'round %d: first value %d.%03d s after the restart\n' "$round" $((ms / 1000)) $((ms % 1000))
  else
    echo "round $round: no value within 60 s of the restart"
    "$sheetctl" messages 2>&1 | sed 's/^/   /'
  fi
  sleep "$(moment 3)"
  kill_tavro
done
printf 'rounds %d, recovered %d, slowest first value %d.%03d s after a restart\n' \
  "$rounds" "$recovered" $((slowest / 1000)) $((slowest % 1000))
[ "$recovered" = "$rounds" ]
