#!/usr/bin/env bash
# The owner's inventory lock in the real desktop window under a private Xvfb display against the
# demo sandbox: locked, the panel shows only the login card (nothing of the area is in the page,
# whatever Bootstrap's display classes say) and sends nothing; a wrong password keeps it so, the
# right one opens it; the kardex's columns keep a drawn scrollbar; after "Salir" and a new
# sign-in the panel is locked again. A screenshot of the open kardex is kept with NORVEK_DESKTOP_LOG.
# Usage: tests/desktop/inventario.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox

node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/inventario.js" "$work/inventario.js"
launch inventario NORVEK_TEST_SCRIPT="$work/inventario.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
out="$work/inventario.out"

if wait_line "$out" "norvek-test: (escape listo|error)" 120; then
  win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
  [ -n "$win" ] && xdotool windowfocus --sync "$win" 2>/dev/null
  xdotool key Escape
fi
if wait_line "$out" "norvek-test: (captura|error)" 120; then
  import -window root "$work/inventario-kardex.png" 2>/dev/null
fi
if wait_line "$out" "norvek-test: (fin|error)" 120; then
  check "locked, only the login card shows and the area is not in the page" grep -qxF "norvek-test: bloqueado login true area ausente" "$out"
  check "locked, the area's operations send nothing" grep -qxF "norvek-test: pedidos sin clave 0" "$out"
  check "a wrong password keeps the area out" grep -qxF "norvek-test: clave incorrecta login true area ausente | Contraseña incorrecta." "$out"
  check "the right password shows the area instead of the card" grep -qxF "norvek-test: clave correcta login false area visible" "$out"
  check "Escape in the product search closes only its suggestions ($(grep -o 'escape sugerencias.*' "$out" | head -n1))" \
    grep -qxF "norvek-test: escape sugerencias false panel true texto arr" "$out"
  check "the kardex's columns are all reachable: a scrollbar is drawn when they overflow ($(grep -o 'kardex .*' "$out" | head -n1))" \
    node -e 'const m = /kardex columnas (\d+) ancho (\d+) caja (\d+) barra (\d+)/.exec(require("fs").readFileSync(process.argv[1], "utf8"));
      process.exit(m && +m[1] === 18 && (+m[2] <= +m[3] || +m[4] > 0) ? 0 : 1)' "$out"
  check "\"Volver al Kardex\" gives the focus back to the charts button at the same scroll position ($(grep -o 'volver .*' "$out" | head -n1))" \
    grep -qxF "norvek-test: volver foco btnAnalisisKardex desplazamiento true" "$out"
  check "\"Salir\" drops both administrative flags" grep -qxF "norvek-test: tras salir null null" "$out"
  check "the next cashier's sign-in finds the panel locked" grep -qxF "norvek-test: reingreso login true area ausente" "$out"
else
  fail "the inventory checks run in the window" "$(tail -n 3 "$out") $(tail -n 3 "$work/inventario.err")"
fi
close_all .
finish
