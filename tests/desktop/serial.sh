#!/usr/bin/env bash
# The Web Serial bridge of the real desktop window under a private Xvfb display, against
# pseudo-terminals standing in for the printer: frames of other origins inside the page never
# reach a port, a stuck printer never freezes the window nor its closing, oversized writes are
# refused, a label printed from the designer arrives as its golden bytes, and cancelling the
# chooser says so in Spanish.
# Usage: tests/desktop/serial.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
socat_pid=
printer() { # name: a terminal pair, $work/<name> for the shell and $work/<name>-side for the test
  socat -d -d "pty,raw,echo=0,link=$work/$1" "pty,raw,echo=0,link=$work/$1-side" 2>"$work/$1.socat" &
  socat_pid=$!
  started+=("$socat_pid")
  timeout 10 bash -c "until [ -e '$work/$1' ] && [ -e '$work/$1-side' ]; do sleep 0.05; done"
}
line() { grep -oE -- "norvek-test: $2.*" "$work/$1.out" | head -n1 | sed "s/^norvek-test: //"; }
number() { line "$1" "$2" | grep -oE '[0-9]+$'; }
at_most() { [ -n "$1" ] && [ "$1" -le "$2" ]; }

# --- frames of other origins ------------------------------------------------------------------
printer frames
timeout 40 cat "$work/frames-side" >"$work/frames.bin" &
reader_pid=$!
sed "s|__PATH__|$work/frames|" "$here/scripts/serial-frames.js" >"$work/serial-frames.js"
launch frames NORVEK_TEST_SCRIPT="$work/serial-frames.js" NORVEK_TEST_SERIAL_CHOICE="$work/frames"
if wait_line "$work/frames.out" "norvek-test: (page printed|error)" 40; then
  for kind in data sandboxed; do
    check "a $kind frame has no serial channel, no navigator.serial, and its posts to the page go unanswered ($(line frames "frame $kind"))" \
      grep -q "norvek-test: frame $kind channel=none relay-list=no-answer relay-open=no-answer relay-write=no-answer serial=false$" "$work/frames.out"
  done
  check "the page itself still prints through the bridge" grep -q "norvek-test: page printed" "$work/frames.out"
  sleep 1
else
  fail "the frames' attempts end" "$(grep norvek-test "$work/frames.out" | tail -n 3)"
fi
kill "$reader_pid" 2>/dev/null
wait "$reader_pid" 2>/dev/null
check "the printer receives only the page's own line, no drawer kick ($(od -An -tx1 "$work/frames.bin" | tr -d '\n' | head -c 80))" \
  test "$(cat "$work/frames.bin")" = "page"
close_all
await_exit "$shell_pid" 20
kill "$socat_pid" 2>/dev/null

# --- a printer that takes nothing -------------------------------------------------------------
printer stuck
kill -STOP "$socat_pid" # nobody reads the terminal: it fills and the write waits
launch stuck NORVEK_TEST_SCRIPT="$here/scripts/serial-stuck.js" NORVEK_TEST_SERIAL_CHOICE="$work/stuck"
if wait_line "$work/stuck.out" "norvek-test: (after ping|error)" 40; then
  check "behind a stuck write a port holds at most 4 MiB; more is refused ($(line stuck "queued fourth"))" \
    grep -qE "norvek-test: queued fourth false QuotaExceededError: .+" "$work/stuck.out"
  check "writes queued behind it are answered when the port closes ($(line stuck "queued after close"))" \
    grep -q "norvek-test: queued after close AbortError AbortError AbortError$" "$work/stuck.out"
  # The stuck write would take minutes on the line: a window or a close that waited for it
  # would answer in minutes, never within seconds, however busy the machine.
  ms=$(number stuck "stuck ping")
  check "the window answers while a write is stuck (${ms:-none} ms)" at_most "$ms" 5000
  ms=$(number stuck "closing ping")
  check "the window answers while the port closes (${ms:-none} ms)" at_most "$ms" 5000
  ms=$(number stuck "closed")
  check "closing the port under a stuck write does not wait for the write (${ms:-none} ms)" at_most "$ms" 5000
  check "the stuck write rejects because the port closed ($(line stuck write))" \
    grep -qE "norvek-test: write AbortError: .+" "$work/stuck.out"
else
  fail "the stuck write and the closing are measured" "$(grep norvek-test "$work/stuck.out" | tail -n 3)"
fi
close_all
await_exit "$shell_pid" 20
check "the window still closes with status 0 while the printer is stuck (got $status)" test "$status" -eq 0
kill -CONT "$socat_pid" 2>/dev/null
kill "$socat_pid" 2>/dev/null

# --- oversized writes -------------------------------------------------------------------------
printer large
timeout 40 cat "$work/large-side" >"$work/large.bin" &
reader_pid=$!
launch large NORVEK_TEST_SCRIPT="$here/scripts/serial-large.js" NORVEK_TEST_SERIAL_CHOICE="$work/large"
if wait_line "$work/large.out" "norvek-test: (small written|error)" 40; then
  check "a 2 MiB write through the port's writer rejects with a message the page can show ($(line large writer))" \
    grep -qE "norvek-test: writer rejected QuotaExceededError: .*1 MiB" "$work/large.out"
  check "a 2 MiB write posted straight to the bridge is refused by the shell ($(line large posted))" \
    grep -qE "norvek-test: posted false QuotaExceededError: .*1 MiB" "$work/large.out"
  check "the port stays usable after the refusal" grep -q "norvek-test: small written" "$work/large.out"
  sleep 1
else
  fail "the large writes are answered" "$(grep norvek-test "$work/large.out" | tail -n 3)"
fi
kill "$reader_pid" 2>/dev/null
wait "$reader_pid" 2>/dev/null
check "the printer receives only the small write ($(stat -c %s "$work/large.bin") bytes)" \
  test "$(cat "$work/large.bin")" = "FIN"
close_all
await_exit "$shell_pid" 20
kill "$socat_pid" 2>/dev/null

# --- a label from the designer -----------------------------------------------------------------
# The label designer of the sale screen prints two copies of a TSPL barcode label through the
# bridge; the printer receives exactly the golden label bytes the label tests hold, twice.
start_demo_sandbox
printer label
timeout 90 cat "$work/label-side" >"$work/label.bin" &
reader_pid=$!
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/etiqueta.js" "$work/etiqueta.js"
launch label NORVEK_TEST_SCRIPT="$work/etiqueta.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  NORVEK_TEST_SERIAL_CHOICE="$work/label"
if wait_line "$work/label.out" "norvek-test: (etiqueta|error)" 90; then
  check "the designer opens on the product's code as a barcode ($(line label disenador))" \
    grep -q "norvek-test: disenador barras 775123456789$" "$work/label.out"
  check "the designer reports both copies sent ($(line label etiqueta))" \
    grep -q "norvek-test: etiqueta 2 etiquetas enviadas correctamente.$" "$work/label.out"
  sleep 1
else
  fail "the label is printed in the window" "$(grep norvek-test "$work/label.out" | tail -n 3) $(tail -n 3 "$work/label.err")"
fi
kill "$reader_pid" 2>/dev/null
wait "$reader_pid" 2>/dev/null
golden="$root/tests/unit/fixtures/etiquetas/tspl-barras-12.bin"
cat "$golden" "$golden" >"$work/label-expected.bin"
check "the printer receives the golden TSPL label twice, byte for byte ($(stat -c %s "$work/label.bin") of $(stat -c %s "$work/label-expected.bin") bytes)" \
  cmp -s "$work/label.bin" "$work/label-expected.bin"
close_all
await_exit "$shell_pid" 20
kill "$socat_pid" 2>/dev/null

# --- cancelling the chooser ---------------------------------------------------------------------
sed "s/__MODE__/cancel/" "$here/scripts/serial.js" >"$work/serial-cancel.js"
launch cancel NORVEK_TEST_SCRIPT="$work/serial-cancel.js" NORVEK_TEST_SERIAL_CHOICE=-
check "cancelling the chooser rejects with NotFoundError and a Spanish message" \
  wait_line "$work/cancel.out" "norvek-test: rejected true NotFoundError: No se eligió ningún puerto serial\.$" 30
close_all
await_exit "$shell_pid" 20

finish
