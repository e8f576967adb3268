#!/usr/bin/env bash
# Product search in the real desktop window (WebKitGTK) under a private Xvfb display, against
# the sandbox's large seed: one keystroke's suggestions, by the page's own clock
# (bench/busqueda/en-ventana.js); then a handheld scanner's keys at 30 per second, typed into the
# window as X key events, counted in the cart. Exits non-zero when a term's median is above 8 ms
# or a keystroke or scan is lost.
# Usage: bench/run-busqueda-desktop.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON
# and the sandbox settings; norvek-sandbox in the same build dir)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
target_ms=8
source "$here/desktop-bench.sh"
bench_window_setup large

node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$here/busqueda/en-ventana.js" "$work/bench.js"
node "$here/busqueda/escaneos.js" incrustar "$work/bench.js"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
env NORVEK_TEST_SCRIPT="$work/bench.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  "$exe" >"$work/window.out" 2>"$work/window.err" &
started+=($!)
if ! wait_line "$work/window.out" "norvek-test: (escaner listo|error)" 1800; then
  echo "the window did not finish: $(tail -n 5 "$work/window.out")" >&2
  exit 2
fi
# The scanner: X key events into the focused window, each code's digits then Return, all in one
# xdotool "key" run ("type" would send a line feed as Linefeed, not the scanner's Return), 33 ms
# from one key to the next.
if ! grep -q "norvek-test: error" "$work/window.out"; then
  win=$(xdotool search --onlyvisible --name '^Norvek Pro$' | head -n1)
  xdotool windowfocus --sync "$win"
  wait_line "$work/window.out" "norvek-test: (escaner enfocado|error)" 30
  keys=()
  for code in $(node "$here/busqueda/escaneos.js" codigos); do
    keys+=($(echo "$code" | sed 's/./& /g') Return)
  done
  t0=$(date +%s%N)
  xdotool key --delay 33 "${keys[@]}"
  typed_ms=$((($(date +%s%N) - t0) / 1000000))
fi
if ! wait_line "$work/window.out" "norvek-test: (fin|error)" 120; then
  echo "the window did not finish: $(tail -n 5 "$work/window.out")" >&2
  exit 2
fi
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
if grep -q "norvek-test: error" "$work/window.out"; then
  grep "norvek-test: error" "$work/window.out" >&2
  exit 2
fi
echo "| term | suggestions | median per keystroke |"
echo "|---|---|---|"
grep -o 'medida .*' "$work/window.out" |
  awk '{ t = $0; sub(/^medida [^ ]+ [^ ]+ /, "", t); printf "| \"%s\" | %s | %s ms |\n", t, $2, $3 }'
worst=$(grep -o 'medida .*' "$work/window.out" | awk '{ if ($3 + 0 > w) w = $3 + 0 } END { print w + 0 }')
grep -o 'otros .*' "$work/window.out" | awk '{ printf "key-up the search ignores (the page'"'"'s other listeners): %s ms\n", $2 }'
echo "worst median ${worst} ms in the desktop window, target ≤ ${target_ms} ms"
echo "scanner at 30 keys/s, desktop window, large seed: keys typed in ${typed_ms} ms"
scanner_ok=0
node "$here/busqueda/escaneos.js" revisar "$(grep -o 'norvek-test: escaner {.*' "$work/window.out" | sed 's/^norvek-test: escaner //')" || scanner_ok=1
awk -v w="$worst" -v t="$target_ms" 'BEGIN { exit !(w <= t) }' && [ "$scanner_ok" -eq 0 ]
