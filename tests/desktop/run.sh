#!/usr/bin/env bash
# Smoke checks of the real desktop window under a private Xvfb display: size and position,
# minimum size, title, the colour shown before the page paints, exit statuses, local storage
# shared between launches, and the Web Serial bridge's bytes on a pseudo-terminal.
# Usage: tests/desktop/run.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"

windows() { xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null; }
wait_windows() { # count seconds
  timeout "$2" bash -c "until [ \$(xdotool search --onlyvisible --name '^Norvek Pro\$' 2>/dev/null | wc -l) -ge $1 ]; do sleep 0.1; done"
}
pixel_at() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- 2>/dev/null | grep -oE '#[0-9A-F]{6}' | head -n1; }

# --- no display -----------------------------------------------------------------------------
env -u DISPLAY -u WAYLAND_DISPLAY "$exe" >"$work/nodisplay.out" 2>"$work/nodisplay.err"
status=$?
check "without a display the shell exits with 101" test "$status" -eq 101
check "without a display the reason goes to standard error" \
  grep -q '^error al iniciar Norvek Pro Desktop: ' "$work/nodisplay.err"

# --- the window, before the page paints -----------------------------------------------------
launch window NORVEK_TEST_STALL_ASSETS=1
if wait_windows 1 30; then
  win=$(windows | head -n1)
  info=$(xwininfo -id "$win")
  width=$(awk '/^ *Width:/ {print $2}' <<<"$info")
  height=$(awk '/^ *Height:/ {print $2}' <<<"$info")
  left=$(awk '/Absolute upper-left X:/ {print $4}' <<<"$info")
  top=$(awk '/Absolute upper-left Y:/ {print $4}' <<<"$info")
  check "the window opens at 1280 by 800 (got ${width}x${height})" \
    test "$width" = 1280 -a "$height" = 800
  check "the window opens centred on the 1920x1080 screen (got +$left+$top)" \
    test "$left" = 320 -a "$top" = 140
  check "the window is titled Norvek Pro" test "$(xdotool getwindowname "$win")" = "Norvek Pro"
  check "the window cannot be made smaller than 960 by 640" \
    bash -c "xprop -id $win WM_NORMAL_HINTS | grep -q 'program specified minimum size: 960 by 640'"
  # The page never arrives, so whatever the window shows is what it shows before painting.
  colour=
  for _ in $(seq 1 100); do
    colour=$(pixel_at 960 540)
    [ "$colour" = "#062318" ] && break
    sleep 0.1
  done
  check "before the page paints the window shows #062318 (got $colour)" test "$colour" = "#062318"
  close_all
  await_exit "$shell_pid" 20
  check "closing the window ends the shell with status 0 (got $status)" test "$status" -eq 0
else
  fail "the window appears" "no window within 30 s: $(tail -n 3 "$work/window.err")"
fi

# --- two launches, one local storage ---------------------------------------------------------
token="valor-$RANDOM-$RANDOM"
sed "s/__TOKEN__/$token/" "$here/scripts/storage.js" >"$work/storage.js"
launch first NORVEK_TEST_SCRIPT="$work/storage.js"
first_pid=$shell_pid
if wait_line "$work/first.out" "norvek-test: stored $token" 30; then
  pass "the first window stores a value"
  launch second NORVEK_TEST_SCRIPT="$work/storage.js"
  second_pid=$shell_pid
  await_exit "$second_pid" 30
  check "a second launch hands over to the running shell and ends with 0 (got $status)" test "$status" -eq 0
  check "the second launch opens a second window" wait_windows 2 30
  check "the second window reads the value the first stored" \
    wait_line "$work/first.out" "norvek-test: found $token" 30
  close_all
  await_exit "$first_pid" 20
  check "closing both windows ends the shell with status 0 (got $status)" test "$status" -eq 0
  launch third NORVEK_TEST_SCRIPT="$work/storage.js"
  check "the stored value survives a restart" wait_line "$work/third.out" "norvek-test: found $token" 30
  close_all
  await_exit "$shell_pid" 20
else
  fail "the first window stores a value" "$(tail -n 3 "$work/first.err")"
fi

# --- print windows and hostile addresses ----------------------------------------------------
# On a machine set to English: GTK's own dialogs still speak Spanish.
launch popup LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 LANGUAGE=en NORVEK_TEST_SCRIPT="$here/scripts/popup.js"
popup_pid=$shell_pid
check "window.open('') gives the page a blank window it can write" \
  wait_line "$work/popup.out" "norvek-test: written Ticket de prueba" 30
check "the written window appears with its page's title" \
  timeout 20 bash -c "until xdotool search --onlyvisible --name '^Ticket de prueba\$' >/dev/null 2>&1; do sleep 0.1; done"
check "print() in that window opens the print dialog, titled in Spanish" \
  timeout 20 bash -c "until xdotool search --onlyvisible --name '^Imprimir\$' >/dev/null 2>&1; do sleep 0.1; done"
kill "$popup_pid" 2>/dev/null
wait "$popup_pid" 2>/dev/null

long=$(head -c 10000 /dev/zero | tr '\0' 'a')
launch hostile NORVEK_TEST_SCRIPT="$here/scripts/title.js" \
  NORVEK_TEST_START_URL="norvek://localhost/..%2F..%2Fetc%2Fpasswd%00%ff%fe/$long?x=1#y"
check "a path with .., %00, invalid UTF-8 and 10 kB gets the sign-in page" \
  wait_line "$work/hostile.out" "norvek-test: title Norvek Pro" 30
close_all
await_exit "$shell_pid" 20
check "and the shell closes normally afterwards (got $status)" test "$status" -eq 0

# --- the Web Serial bridge on a pseudo-terminal ----------------------------------------------
serial_script() { sed "s/__MODE__/$1/" "$here/scripts/serial.js" >"$work/serial-$1.js"; }
for mode in cancel print unplug; do serial_script "$mode"; done

launch cancel NORVEK_TEST_SCRIPT="$work/serial-cancel.js" NORVEK_TEST_SERIAL_CHOICE=-
check "cancelling the port chooser rejects with NotFoundError, as browsers do" \
  wait_line "$work/cancel.out" "norvek-test: rejected true NotFoundError: " 30
close_all
await_exit "$shell_pid" 20

socat -d -d "pty,raw,echo=0,link=$work/printer" "pty,raw,echo=0,link=$work/printer-side" \
  2>"$work/socat.log" &
socat_pid=$!
started+=("$socat_pid")
timeout 10 bash -c "until [ -e '$work/printer' ] && [ -e '$work/printer-side' ]; do sleep 0.05; done"
printf '\x1b\x40Señor Ñandú: S/ 12.50\n\x1b\x69\x0a\x0a\x0a' >"$work/expected.bin"
expected_size=$(stat -c %s "$work/expected.bin")
timeout 40 head -c "$expected_size" "$work/printer-side" >"$work/received.bin" &
reader_pid=$!
launch print NORVEK_TEST_SCRIPT="$work/serial-print.js" NORVEK_TEST_SERIAL_CHOICE="$work/printer"
if wait_line "$work/print.out" "norvek-test: (printed|error)" 40; then
  check "the page opens the chosen port with both streams" \
    grep -q "norvek-test: streams true true" "$work/print.out"
  check "a port that is not USB reports no USB ids, only where it is" \
    grep -qE 'norvek-test: info \{"devicePath":"[^"]+/printer"\}$' "$work/print.out"
  wait "$reader_pid"
  check "the printer receives ESC @, the UTF-8 text and ESC i with three line feeds, byte for byte" \
    cmp -s "$work/expected.bin" "$work/received.bin"
else
  fail "the page prints on the chosen port" "$(grep norvek-test "$work/print.out" | tail -n 2)"
  kill "$reader_pid" 2>/dev/null
fi
close_all
await_exit "$shell_pid" 20

launch unplug NORVEK_TEST_SCRIPT="$work/serial-unplug.js"
if wait_line "$work/unplug.out" "norvek-test: (reopened|error)" 30; then
  check "the authorised port is remembered after a restart" \
    grep -q "norvek-test: remembered 1" "$work/unplug.out"
  kill "$socat_pid"
  check "a port that disappears makes write reject with a message the page can show" \
    wait_line "$work/unplug.out" "norvek-test: lost NetworkError: .+ writable=null" 30
  check "the shell keeps answering after the port is lost" \
    wait_line "$work/unplug.out" "norvek-test: alive" 30
  close_all
  await_exit "$shell_pid" 20
  check "the shell still closes with status 0 (got $status)" test "$status" -eq 0
else
  fail "the remembered port opens again" "$(grep norvek-test "$work/unplug.out" | tail -n 2)"
fi

finish
