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

start_printer 2 90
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
  if wait "$reader_pid" && [ -s "$work/ticket-1.bin" ] && [ -s "$work/ticket-2.bin" ]; then
    pass "the printer receives the ticket and its reprint up to the cut"
  else
    fail "the printer receives the ticket and its reprint up to the cut" \
      "$(wc -c <"$work/ticket-1.bin" 2>/dev/null || echo 0) and $(wc -c <"$work/ticket-2.bin" 2>/dev/null || echo 0) bytes; $(grep -E "norvek-test: (ajustes|reimpreso|error)" "$work/sale.out" | head -c 300)"
    touch "$work/ticket-1.bin" "$work/ticket-2.bin"
  fi
  # The sale in the default table: ESC @, ESC t 2 (PC850), the text in it, GS V 66 0.
  hex=$(od -An -tx1 -v "$work/ticket-1.bin" | tr -d ' \n')
  check "the sale begins with ESC @ and ESC t 2 (PC850)" test "${hex:0:10}" = "1b401b7402"
  check "the sale ends with the GS V 66 cut" test "${hex: -8}" = "1d564200"
  # Read back as a printer does, through the code-page library's own tables.
  lector="$root/tests/unit/helpers/lector-escpos.js"
  leido=$(node -e 'const r = require(process.argv[1]).leer(require("fs").readFileSync(process.argv[2])); process.stdout.write(r.comandos.join(" | ") + "\n" + r.texto)' "$lector" "$work/ticket-1.bin")
  text=$(tail -n +2 <<<"$leido")
  check "the ticket holds only ESC @, ESC t 2 and the cut" test "$(head -n 1 <<<"$leido")" = "ESC @ | ESC t 2 | GS V 66 0"
  check "the ticket text reads back in PC850 with the document's series" grep -q "T001-00000001" <<<"$text"
  check "no line passes 32 columns" node -e 'process.exit(process.argv[1].split("\n").every((l) => [...l].length <= 32) ? 0 : 1)' "$text"
  # "UTF-8" and "ESC i" chosen in Ajustes: the bytes of a ticket before the table existed: ESC @,
  # the text's UTF-8 (the same text), ESC i and three line feeds.
  check "Ajustes stored UTF-8 and the ESC i cut" grep -q "norvek-test: ajustes utf8 esci" "$work/sale.out"
  hex2=$(od -An -tx1 -v "$work/ticket-2.bin" | tr -d ' \n')
  check "with UTF-8 chosen the reprint begins with ESC @ and no table command" test "${hex2:0:4}" = "1b40" -a "${hex2:4:4}" != "1b74"
  check "with ESC i chosen the reprint ends with ESC i and three line feeds" test "${hex2: -10}" = "1b690a0a0a"
  check "the reprint's text is the ticket's text in UTF-8" node -e '
    const fs = require("fs");
    const texto = require(process.argv[1]).leer(fs.readFileSync(process.argv[2])).texto;
    const bytes = fs.readFileSync(process.argv[3]).subarray(2, -5);
    const hora = (t) => t.replace(/\d\d:\d\d [AP]M/, "hh:mm");
    process.exit(bytes.equals(Buffer.from(bytes.toString("utf8"), "utf8")) && hora(bytes.toString("utf8")) === hora(texto) ? 0 : 1)' "$lector" "$work/ticket-1.bin" "$work/ticket-2.bin"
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
