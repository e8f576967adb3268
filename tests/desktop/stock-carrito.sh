#!/usr/bin/env bash
# The mandatory stock check counts what the cart already holds, in the real desktop window
# against the sandbox at 1280×800: a courtesy tap beside a paid line of the same product, and
# an edit that raises the paid line past what the courtesy line leaves, are both refused with
# the stock alert and leave the cart as it was.
# Usage: tests/desktop/stock-carrito.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox

control company '{"code":"DEMO","rule_stock_obligatorio":"si"}' >/dev/null
stock=$(control stock '{"product":101,"warehouse":1}' | node -e 'process.stdout.write(String(JSON.parse(require("fs").readFileSync(0, "utf8")).stock))')
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/stock-carrito.js" "$work/plantilla.js"
sed "s/__STOCK__/$stock/g" "$work/plantilla.js" >"$work/stock-carrito.js"

launch stock NORVEK_TEST_SCRIPT="$work/stock-carrito.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
for _ in $(seq 1 100); do
  xdotool search --onlyvisible --name '^Norvek Pro$' >/dev/null 2>&1 && break
  sleep 0.1
done
win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
[ -n "$win" ] && xdotool windowsize "$win" 1280 800
out="$work/stock.out"
# The alert on screen while the script holds it there.
if wait_line "$out" "norvek-test: (cortesia|error)" 120; then
  sleep 0.8
  [ -n "${NORVEK_DESKTOP_LOG:-}" ] && import -window root "$work/stock-alerta.png" 2>/dev/null
fi
if ! wait_line "$out" "norvek-test: (fin|error)" 120; then
  fail "the stock checks run in the window" "$(tail -n 3 "$out") $(tail -n 3 "$work/stock.err")"
elif grep -q "norvek-test: error" "$out"; then
  fail "the stock checks run without a page error" "$(grep 'norvek-test: error' "$out" | head -c 600)"
else
  n=$((stock + 1))
  check "the first card is the product whose stock was read" grep -q "norvek-test: producto 101$" "$out"
  check "a courtesy tap past the stock shows the stock alert with the cart's total" \
    grep -q "norvek-test: cortesia .* Se solicitaron $n.000 kg pero solo hay $stock.000 kg disponibles.$" "$out"
  check "and the cart holds only the paid line" grep -q "norvek-test: tras cortesia ARROZ SUPERIOR X KG=$((stock - 1))$" "$out"
  check "an edit raising the paid line past the courtesy line's share is refused" \
    grep -q "norvek-test: edicion .* Se solicitaron $n.000 kg pero solo hay $stock.000 kg disponibles.$" "$out"
  check "and both lines stay as they were" \
    grep -q "norvek-test: tras edicion ARROZ SUPERIOR X KG=$((stock - 1));ARROZ SUPERIOR X KG (cortesia)=1$" "$out"
fi
close_all
await_exit "$shell_pid" 20
finish
