#!/usr/bin/env bash
# Money at the counter in the real desktop window under a private Xvfb display against the
# sandbox: 0.75 kg at S/ 6.30 is S/ 4.73 in the dialog and the cart; with no printer the sale's
# alert (total, paid, change) comes first and the printer warning after it; reused items keep
# S/ 6.30; Separar's alert is not covered and the cart is cleared, the same cart at EMITIR asks;
# the past-sales panel lists what was sold on opening and previews the pre-sale as pending; a
# wrong RUC is named at "Aceptar"; an unknown code is told; the touch keyboard types numbers
# into the quantity without covering it, at 1280×800, 960×640 and 1366×900.
# Usage: tests/desktop/mostrador.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox

node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/mostrador.js" "$work/mostrador.js"

tamano() { # width height: the window, as a window manager would resize it
  local win
  win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
  [ -n "$win" ] && xdotool windowsize "$win" "$1" "$2"
}

correr() { # name width height: one run of the script in a window of that size
  sed "s/__VUELTA__/$1/g" "$work/mostrador.js" >"$work/mostrador-$1.js"
  env NORVEK_TEST_SCRIPT="$work/mostrador-$1.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" "$exe" \
    >"$work/$1.out" 2>"$work/$1.err" &
  local pid=$!
  started+=("$pid")
  for _ in $(seq 1 100); do
    xdotool search --onlyvisible --name '^Norvek Pro$' >/dev/null 2>&1 && break
    sleep 0.1
  done
  tamano "$2" "$3"
  if wait_line "$work/$1.out" "norvek-test: (fin|error)" 180; then
    [ -n "${NORVEK_DESKTOP_LOG:-}" ] && import -window root "$work/$1.png" 2>/dev/null
    return 0
  fi
  fail "the counter checks run in the window ($2×$3)" "$(tail -n 3 "$work/$1.out") $(tail -n 3 "$work/$1.err")"
  return 1
}

revisar() { # name label
  local out="$work/$1.out"
  if grep -q "norvek-test: error" "$out"; then
    fail "the counter checks run without a page error ($2)" "$(grep 'norvek-test: error' "$out" | head -c 600)"
    return
  fi
  check "($2) 0.75 × 6.30 is 4.73 in the dialog" grep -q "norvek-test: dialogo 4.73$" "$out"
  check "($2) and in the cart and its total" grep -q "norvek-test: carrito S/ 4.73 total 4.73$" "$out"
  check "($2) the sale's alert comes first with total, paid and change" \
    grep -qE "norvek-test: primera Venta concretada [0-9]+ / Total: S/ 4.73 / Pagado: S/ 4.73 / Vuelto: S/ 0.00$" "$out"
  check "($2) the printer warning is seen after it" grep -q "norvek-test: segunda Configura el nombre de la ticketera o activa Bluetooth antes de imprimir.$" "$out"
  check "($2) reused items keep S/ 6.30" grep -q "norvek-test: reuso 6.30 4.73$" "$out"
  check "($2) Separar: nothing above its alert and the cart cleared" grep -q "norvek-test: separar dialogos 0 lineas 0$" "$out"
  check "($2) the same cart at EMITIR asks" grep -qE "norvek-test: pregunta .*igual a la preventa [0-9]+ separada" "$out"
  check "($2) the past-sales panel lists the sale and the pre-sale on opening" grep -q "norvek-test: lista Cargado 2 registros. preventa 1$" "$out"
  check "($2) the pre-sale's preview shows nothing paid" grep -q "norvek-test: vista preventa pagado no$" "$out"
  check "($2) a wrong RUC is named at Aceptar" grep -q "norvek-test: ruc El RUC 20123456780 no es válido" "$out"
  check "($2) an unknown code is told on screen" grep -q "norvek-test: escaneo El código 7759999999999 no corresponde a ningún producto.$" "$out"
  check "($2) the touch keyboard shows number keys and leaves the quantity visible" grep -qE "norvek-test: teclado [0-9]+x[0-9]+ numerico si cubre no" "$out"
  grep "norvek-test: teclado" "$out" | sed 's/^norvek-test: /# webview: /'
}

if correr grande 1280 800; then revisar grande "1280×800"; fi
close_all
await_exit "${started[-1]}" 20
# A fresh sandbox day for the second window: the numbering and the lists start over.
control reset '{}' >/dev/null
if correr chica 960 640; then revisar chica "960×640"; fi
close_all
await_exit "${started[-1]}" 20
control reset '{}' >/dev/null
# A wide counter screen, where the keyboard's corner used to cover "Agregar".
if correr ancha 1366 900; then
  revisar ancha "1366×900"
  check "(1366×900) the touch keyboard leaves Agregar visible" grep -qE "norvek-test: teclado [0-9]+x[0-9]+ numerico si cubre no agregar no" "$work/ancha.out"
fi
finish
