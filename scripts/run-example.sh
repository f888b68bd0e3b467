#!/usr/bin/env bash
# Installs what the build needs, builds the suite (without sanitizers) and
# runs the main job on the bundled PLC simulator: TAVRO collects the demo
# sheet's cells while the simulator counts DT0 up once a second, and
# `sheetctl watch` shows each change as the spreadsheet would take it.
#
#   scripts/run-example.sh [--seconds N] [--register]
#     --seconds N   how long TAVRO collects (default 20); Ctrl-C ends it sooner
#     --register    the further example instead: a data register written
#                   and read back through the communication layer
#   BUILD_DIR=...   build folder (default: build)
#
# Everything runs in its own world, "plcsuite-example" in the temporary
# folder, made afresh and removed at the end. Exit status 0 only when the
# simulator's values reached the watch.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
jobs=${PLCSUITE_JOBS:-$(nproc 2>/dev/null || echo 2)}
seconds=20
register=0
while [ $# -gt 0 ]; do
  case "$1" in
    --seconds)
      [ $# -ge 2 ] && [[ "$2" =~ ^[0-9]+$ ]] || { echo "run-example.sh: --seconds needs a number" >&2; exit 2; }
      seconds=$2
      shift 2
      ;;
    --register) register=1; shift ;;
    *) echo "usage: run-example.sh [--seconds N] [--register]" >&2; exit 2 ;;
  esac
done

bash "$top/scripts/install-deps.sh"
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)
cmake -S "$top" -B "$build" "${generator[@]}" -DPLCSUITE_SANITIZE=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ "$register" = 1 ]; then
  cmake --build "$build" -j "$jobs" --target register_example
  exec "$build/bin/register_example"
fi
cmake --build "$build" -j "$jobs" --target tavro tavro-mkwork plcsim sheetctl commmanager
bin=$build/bin

# The run's own world: folders, named objects and an install folder with
# the programs and message files linked.
run=${TMPDIR:-/tmp}/plcsuite-example
rm -rf "$run"
mkdir -p "$run/install" "$run/objects"
for name in commmanager plcsim plcsim_models.txt English Japanese P_EANOTH.MSG P_JANOTH.MSG P_EQNET.MSG P_JQNET.MSG \
            tavro tavro-mkwork sheetctl; do
  ln -s "$bin/$name" "$run/install/$name"
done
export PLCSUITE_ROOT=$run
export PLCSUITE_RUNTIME_DIR=$run/objects
export PLCSUITE_INSTALL_DIR=$run/install
export PLCSUITE_NS=example-$$
sheetctl=$run/install/sheetctl

sim_pid=""
tavro_pid=""
watch_pid=""
stopping=0
finish() {
  for pid in $watch_pid $tavro_pid $sim_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap finish EXIT
trap 'stopping=1' INT

# Waits up to $1 tenths of a second for the command that follows to succeed.
wait_for() {
  local tenths=$1
  shift
  for ((i = 0; i < tenths; i++)); do
    if "$@"; then return 0; fi
    sleep 0.1
  done
  return 1
}

echo "== the simulator on a pseudo-terminal, counting DT0 up once a second"
"$run/install/plcsim" --pty --count DT0 --ready-file "$run/plcsim.ready" &
sim_pid=$!
wait_for 100 test -s "$run/plcsim.ready" || { echo "run-example.sh: the simulator did not start" >&2; exit 1; }
export PLCSUITE_COM1=$(cat "$run/plcsim.ready")
echo "   COM1 is $PLCSUITE_COM1"

echo "== the work folder with the demo sheet"
"$run/install/tavro-mkwork" --program "$run/install" "$run/work"

echo "== TAVRO"
"$run/install/tavro" --headless >"$run/tavro.log" 2>&1 &
tavro_pid=$!
running() { "$sheetctl" status 2>/dev/null | grep -q "main program: running"; }
wait_for 300 running || { echo "run-example.sh: TAVRO did not start:" >&2; cat "$run/tavro.log" >&2; exit 1; }

echo "== sheetctl watch: what TAVRO announces, as the spreadsheet takes it"
"$sheetctl" watch > >(tee "$run/watch.txt") 2>&1 &
watch_pid=$!
wait_for 100 grep -q watching "$run/watch.txt" || { echo "run-example.sh: the watch did not start" >&2; exit 1; }

# Another exchange may be open (the watch's answer): try again while the
# spreadsheet side is refused.
sheet() {
  local out
  for ((i = 0; i < 100; i++)); do
    if out=$("$sheetctl" "$@" 2>&1); then
      echo "$out" | sed 's/^/   /'
      return 0
    fi
    # Answered (with a refusal), or failed otherwise: no second try.
    if grep -q "^answered" <<<"$out" || ! grep -q "open" <<<"$out"; then
      echo "$out" | sed 's/^/   /' >&2
      return 1
    fi
    sleep 0.1
  done
  return 1
}

echo "== start operation with the demo sheet: sheetctl command 1 --book DEMO --sheet Sheet1"
sheet command 1 --book DEMO --sheet Sheet1
for ((s = 0; s < seconds && stopping == 0; s++)); do
  if [ "$s" = 4 ]; then
    echo "== DT1 := 1 (the message turns from Stopped to Running): sheetctl request 2 1 DT1 --value 1"
    sheet request 2 1 DT1 --value 1 || true
  fi
  if [ "$s" = 6 ]; then
    echo "== V10 := 1 (file process 1 adds the date, the time, DT0 and DT1 to DEMO.1): sheetctl event V10 1"
    sheet event V10 1 || true
  fi
  kill -0 "$tavro_pid" 2>/dev/null || break
  sleep 1
done

echo "== stop operation and close TAVRO: sheetctl command 99, sheetctl command 11"
sheet command 99 || true
sheet command 11 || true
status=1
for ((i = 0; i < 300; i++)); do
  if ! kill -0 "$tavro_pid" 2>/dev/null; then
    wait "$tavro_pid" && status=0 || status=$?
    break
  fi
  sleep 0.1
done
tavro_pid=""
echo "   TAVRO ended with status $status"
kill "$watch_pid" 2>/dev/null || true
kill "$sim_pid" 2>/dev/null || true
wait "$watch_pid" "$sim_pid" 2>/dev/null || true
watch_pid=""
sim_pid=""
# The manager ends by itself a few seconds after its last task closed.
wait_for 150 bash -c "! pgrep -f '$run/install/commmanager' >/dev/null" || true

# The rows the file event wrote.
if [ -s "$run/work/DEMO.1" ]; then
  echo "== DEMO.1 (date, time, DT0, DT1):"
  sed 's/^/   /' "$run/work/DEMO.1"
else
  echo "   DEMO.1 holds no row (the run was shorter than 7 s)"
fi

# DT0's values through the formula (X*10/4) as the watch showed them.
values=$(grep -o 'cell 2,2 station 1 type 1 format 0 word [0-9-]*' "$run/watch.txt" | sort -u | wc -l)
running_seen=$(grep -c 'text "Running"' "$run/watch.txt" || true)
rm -rf "$run"
trap - EXIT
if [ "$status" = 0 ] && [ "$values" -ge 2 ]; then
  echo "== done: the watch saw $values values of DT0$([ "$running_seen" -gt 0 ] && echo ' and DT1 Running')"
  exit 0
fi
echo "run-example.sh: the simulator's values did not reach the watch (TAVRO status $status, $values values)" >&2
exit 1
