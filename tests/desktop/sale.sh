#!/usr/bin/env bash
# Smoke sale in the real desktop window under a private Xvfb display: the sandbox on its
# settings port, a pseudo-terminal standing in for the serial printer, one sale from product
# card to EMITIR, and the ticket's bytes read back from the printer side of the terminal.
# Usage: tests/desktop/sale.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON and
# the sandbox settings; norvek-sandbox in the same build dir, or NORVEK_SANDBOX=<path>)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
source "$here/printer.sh"
start_demo_sandbox

start_printer 1 90
reader_pid=$printer_reader_pid

# --- the session and the sale ------------------------------------------------------------------
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/sale.js" "$work/sale.js"

env NORVEK_TEST_SCRIPT="$work/sale.js" NORVEK_TEST_SERIAL_CHOICE="$work/printer" \
  NORVEK_TEST_START_URL="norvek://localhost/norvek.html" "$exe" >"$work/sale.out" 2>"$work/sale.err" &
shell_pid=$!
started+=("$shell_pid")

if wait_line "$work/sale.out" "norvek-test: (alerta|error)" 120; then
  check "the port chooser authorised the printer's terminal" grep -q "norvek-test: puertos 1" "$work/sale.out"
  if grep -q "norvek-test: alerta .*Venta concretada [0-9]" "$work/sale.out"; then
    pass "the sale is confirmed on screen"
  else
    fail "the sale is confirmed on screen" "$(grep -E "norvek-test: (alerta|error|rechazo)" "$work/sale.out" | head -c 600)"
    kill "$reader_pid" 2>/dev/null
  fi
  if wait "$reader_pid" && [ -s "$work/ticket-1.bin" ]; then
    pass "the printer receives the ticket up to the cut"
  else
    fail "the printer receives the ticket up to the cut" "$(wc -c <"$work/ticket-1.bin" 2>/dev/null || echo 0) bytes"
    : >"$work/ticket-1.bin"
  fi
  hex=$(od -An -tx1 -v "$work/ticket-1.bin" | tr -d ' \n')
  check "the bytes begin with ESC @" test "${hex:0:4}" = "1b40"
  check "the bytes end with ESC i and three line feeds" test "${hex: -10}" = "1b690a0a0a"
  text=$(head -c -5 "$work/ticket-1.bin" | tail -c +3)
  check "the ticket text is UTF-8 with the document's series" grep -q "T001-00000001" <<<"$text"
  check "the ticket names the seller" grep -q "^VENDEDOR   : MARIA LOPEZ$" <<<"$text"
  total=$(grep -o 'norvek-test: total .*' "$work/sale.out" | awk '{print $3}')
  check "the ticket's total is the sale's total (S/ $total)" grep -qE "^ +IMPORTE TOTAL  S/ $total$" <<<"$text"
  documents=$(control documents '{"limit":5}')
  check "the sandbox holds exactly one document" \
    node -e 'const d = JSON.parse(process.argv[1]); process.exit(d.count === 1 && d.items[0].CNUMFACTURA === "T001-00000001" ? 0 : 1)' "$documents"
else
  fail "the sale runs in the window" "$(tail -n 3 "$work/sale.out") $(tail -n 3 "$work/sale.err")"
fi
kill "$shell_pid" 2>/dev/null
wait "$shell_pid" 2>/dev/null

# The same shop in a fresh window: product cards and the layout at both sizes.
source "$here/tarjetas.sh"

# The camera button in the same shop: the scanner dialog on the window's camera.
source "$here/escaner.sh"

finish
