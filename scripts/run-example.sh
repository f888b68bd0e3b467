#!/usr/bin/env bash
# Installs what the build needs, builds the suite (without sanitizers) and
# runs the main job on the bundled PLC simulator: TAVRO collects the demo
# sheet's cells while the simulator counts DT0 up once a second, and
# `sheetctl watch` shows each change as the spreadsheet would take it; a
# file event adds rows to DEMO.1, event V20 queues a mail that the mail
# manager delivers to a loopback SMTP server, and a command mail switches
# event V12.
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
cmake --build "$build" -j "$jobs" --target tavro tavro-mkwork plcsim sheetctl commmanager mailsender
bin=$build/bin
source "$top/scripts/example-world.sh"

# The run's own world: folders, named objects and an install folder with
# the programs and message files linked.
run=${TMPDIR:-/tmp}/plcsuite-example
rm -rf "$run"
make_world "$run" "$bin" "example-$$" commmanager plcsim tavro tavro-mkwork sheetctl mailsender
sheetctl=$run/install/sheetctl

sim_pid=""
tavro_pid=""
watch_pid=""
smtp_pid=""
stopping=0
finish() {
  for pid in $watch_pid $tavro_pid $sim_pid $smtp_pid; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
}
trap finish EXIT
trap 'stopping=1' INT

echo "== the simulator on a pseudo-terminal, counting DT0 up once a second"
start_simulator "$run" || { echo "run-example.sh: the simulator did not start" >&2; exit 1; }
echo "   COM1 is $PLCSUITE_COM1"

smtp_port=${PLCSUITE_EXAMPLE_SMTP_PORT:-2525}
echo "== a loopback SMTP server on port $smtp_port (python3-aiosmtpd), keeping what it receives"
mkdir -p "$run/smtp"
PYTHONPATH=$top/testsupport/mail /usr/bin/python3 -m aiosmtpd -n -l "127.0.0.1:$smtp_port" \
  -c plcsuite_smtp_handler.Handler "$run/smtp" >"$run/smtp.log" 2>&1 &
smtp_pid=$!
smtp_up() { /usr/bin/python3 -c "import socket,sys; socket.create_connection(('127.0.0.1', $smtp_port), 1)" 2>/dev/null; }
wait_for 100 smtp_up || { echo "run-example.sh: the SMTP server did not start:" >&2; cat "$run/smtp.log" >&2; exit 1; }

echo "== the work folder with the demo sheet and the mail demo: tavro-mkwork --mail"
"$run/install/tavro-mkwork" --program "$run/install" --mail --smtp-port "$smtp_port" "$run/work"

echo "== TAVRO"
"$run/install/tavro" --headless >"$run/tavro.log" 2>&1 &
tavro_pid=$!
running() { "$sheetctl" status 2>/dev/null | grep -q "main program: running"; }
wait_for 300 running || { echo "run-example.sh: TAVRO did not start:" >&2; cat "$run/tavro.log" >&2; exit 1; }

echo "== sheetctl watch: what TAVRO announces, as the spreadsheet takes it; a mail status is answered"
echo "   with the cell data the spreadsheet leaves in the work folder's MailCellData"
cells=$run/work/MailCellData/mail1.txt
"$sheetctl" watch --mail-book "$run/work/DEMO.ods" --mail-data "$cells" > >(tee "$run/watch.txt") 2>&1 &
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
  if [ "$s" = 8 ]; then
    echo "== V20 := 1 (mail 1 is announced, the watch names its cell data, TAVRO queues it): sheetctl event V20 1"
    printf 'DT0\tDT1\r\n12\t34\r\n' >"$cells"
    sheet event V20 1 || true
    if wait_for 100 bash -c "\"$sheetctl\" event V21 2>/dev/null | grep -q ' 1\$\| on'"; then
      echo "   V21 is on: the mail was queued"
    fi
    for f in "$run/work/MailQueue"/*.msd "$run/work/MailLog/Send"/*; do
      [ -e "$f" ] && echo "   queued: $(basename "$f")"
    done
  fi
  if [ "$s" = 10 ]; then
    echo "== a command mail as the mail manager leaves it: MailQueue/Receive/demo.mrv with the line V12-1"
    mkdir -p -m 700 "$run/work/MailQueue/Receive"
    printf 'From: plant@localhost\r\nSubject: switch\r\n\r\nV12-1\r\n' >"$run/work/MailQueue/Receive/demo.tmp"
    mv "$run/work/MailQueue/Receive/demo.tmp" "$run/work/MailQueue/Receive/demo.mrv"
    wait_for 100 test -e "$run/work/MailLog/Receive/demo.mrv" && echo "   applied and moved to MailLog/Receive"
    sheet event V12 || true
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

# The mail as the SMTP server received it.
mails=0
for f in "$run/smtp/messages"/*.msg; do
  [ -e "$f" ] || continue
  mails=$((mails + 1))
  echo "== the SMTP server received: $(grep -m1 -i '^Subject:' "$f" | tr -d '\r')"
  # The envelope, an empty line, the head, an empty line, the body.
  tr -d '\r' <"$f" | awk 'n >= 2 { print "   " $0 } /^$/ { n++ }' | head -5
done
[ "$mails" -gt 0 ] || echo "   no mail reached the SMTP server (the run was shorter than 9 s)"
kill "$smtp_pid" 2>/dev/null || true
wait "$smtp_pid" 2>/dev/null || true
smtp_pid=""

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
