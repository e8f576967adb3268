#!/usr/bin/env bash
# Point-of-sale figures in the real desktop window (WebKitGTK) under a private Xvfb display,
# against the sandbox's large seed: navigation -> families shown, a switch to a family of 500
# cards (held as a ratio against a plain page inserting the same cards' markup in the same window,
# and its longest frame), one more line on a 100-line cart, and EMITIR -> print bytes on a
# pseudo-terminal.
# The timings are taken by the page's own clock through the shell's test script hook
# (bench/pos-desktop/en-ventana.js); exits non-zero when a median misses its target.
# Usage: bench/run-pos-desktop.sh <build-dir> [loads] [sales]   (norvek-desktop built with
# NORVEK_TEST_HOOKS=ON and the sandbox settings; norvek-sandbox in the same build dir, or
# NORVEK_SANDBOX=<path>; NORVEK_BENCH_LOG=<dir> keeps the window's and the printer's output)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
loads=${2:-7}
sales=${3:-20}
source "$here/desktop-bench.sh"
bench_window_setup large
source "$root/tests/desktop/printer.sh"
start_printer "$sales" 1800

{ cat "$here/pos/medidas-pagina.js"; sed -e "s/__ARRANQUES__/$loads/" -e "s/__VENTAS__/$sales/" "$here/pos-desktop/en-ventana.js"; } >"$work/template.js"
node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$work/template.js" "$work/bench.js"

echo "cores: $(nproc); load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
env NORVEK_TEST_SCRIPT="$work/bench.js" NORVEK_TEST_SERIAL_CHOICE="$work/printer" \
  NORVEK_TEST_START_URL="norvek://localhost/norvek.html" "$exe" >"$work/window.out" 2>"$work/window.err" &
shell_pid=$!
started+=("$shell_pid")
if ! wait_line "$work/window.out" "norvek-test: (fin|error)" 1800; then
  echo "the window did not finish: $(tail -n 5 "$work/window.out")" >&2
  exit 2
fi
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
if grep -q "norvek-test: error" "$work/window.out"; then
  grep "norvek-test: error" "$work/window.out" >&2
  exit 2
fi
# The reader stops by itself after the last ticket (or its time limit).
wait "$printer_reader_pid" 2>/dev/null
# Where the first sales spent their time, as the page saw it (ms after the click).
grep -o 'detalle venta [0-9]*:.*' "$work/window.out" | head -n 3
grep -o 'detalle familia [0-9]*:.*' "$work/window.out" | head -n 3
node "$here/pos-desktop/resumen.js" "$work/window.out" "$work/printer.out"
