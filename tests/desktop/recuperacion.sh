#!/usr/bin/env bash
# A sale whose page process dies, in the real desktop window under a private Xvfb display: the
# web process killed while the sandbox holds EmitirV3's answer back (the sale is committed) and
# again with a customer and a mixed payment filled, and with an amount typed in the payment panel
# that has not left its field; what the cashier finds after each reload.
# Usage: tests/desktop/recuperacion.sh <build-dir>   (a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox
line() { grep -oE -- "norvek-test: $1.*" "$work/recuperacion.out" | head -n1 | sed "s/^norvek-test: $1 //"; }
web_pid() { ps --ppid "$shell_pid" -o pid=,comm= | awk '/WebKitWebProc/ {print $1; exit}'; }
kill_web() { local pid; pid=$(web_pid); [ -n "$pid" ] && kill -KILL "$pid"; }
documents() { control documents '{"limit":10}' | node -e 'let s="";process.stdin.on("data",(d)=>(s+=d)).on("end",()=>process.stdout.write(String(JSON.parse(s).count)))'; }
json_check() { # name, js expression over `v` (the reported JSON), the report's name
  local v
  v=$(line "$3")
  if node -e "const v = JSON.parse(process.argv[1]); process.exit(($2) ? 0 : 1)" "$v" 2>/dev/null; then pass "$1"; else fail "$1" "$v"; fi
}

node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/recuperacion.js" "$work/recuperacion.js"
# The answer of the first emission is held back for a minute after the sandbox committed it.
control fault '{"kind":"delay","route":"/Norvek/EmitirV3","delayMs":60000}' >/dev/null
launch recuperacion NORVEK_TEST_SCRIPT="$work/recuperacion.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"

if wait_line "$work/recuperacion.out" "norvek-test: (emitiendo|error)" 120 && [ -n "$(line emitiendo)" ]; then
  deadline=$((SECONDS + 30))
  until [ "$(documents)" = 1 ] || [ $SECONDS -ge $deadline ]; do sleep 0.2; done
  check "the sandbox committed the sale whose answer it holds back" test "$(documents)" = 1
  kill_web
  if wait_line "$work/recuperacion.out" "norvek-test: (dialogo|error)" 90; then
    alert=$(line alerta)
    check "after the reload the uncertain-result alert points to Cargar venta" \
      grep -q "Resultado de emisión incierto.*revise primero Cargar venta" <<<"$alert"
    check "the cart came back with the page" test "$(line lineas)" = '[["101","2","9.00"],["102","1","21.00"]]'
    check "EMITIR warns instead of staying disabled (got $(line boton))" test "$(line boton)" = "REVISAR EN CARGAR VENTA"
    check "typing the same sale again asks before emitting" test "$(line dialogo)" = "Emisión sin confirmar"
    check "the sandbox holds one document" test "$(documents)" = 1
  else
    fail "the page comes back after the kill" "$(grep norvek-test "$work/recuperacion.out" | tail -n 3)"
  fi
  if wait_line "$work/recuperacion.out" "norvek-test: (llenada|error)" 60 && grep -q "norvek-test: llenada" "$work/recuperacion.out"; then
    check "Cancel says what dropping the unconfirmed sale risks" grep -q "sin confirmar.*cobrarse dos veces" <<<"$(line cancelar)"
    kill_web
    wait_line "$work/recuperacion.out" "norvek-test: (restaurada|error)" 90
    json_check "the two lines, the customer, the document and the mixed payment are back" \
      'JSON.stringify(v.lineas) === JSON.stringify([["101","3","13.50"],["102","0.25","5.00"]]) &&
       JSON.stringify(v.campos) === JSON.stringify(["41234567","PEDRO RUIZ","JR. LUNA 45","03"]) &&
       v.pagado === "18.50" && v.tipo === "MIXTO" &&
       JSON.stringify(v.montos.sort()) === JSON.stringify([["EFECTIVO","8.50"],["YAPE","10"]])' restaurada
  else
    fail "the second sale is filled" "$(grep norvek-test "$work/recuperacion.out" | tail -n 3)"
  fi
  if wait_line "$work/recuperacion.out" "norvek-test: (tecleado|error)" 60 && grep -q "norvek-test: tecleado" "$work/recuperacion.out"; then
    check "the amount is typed and its field still has the focus" test "$(line tecleado)" = true
    kill_web
    wait_line "$work/recuperacion.out" "norvek-test: (monto|error)" 90
    json_check "the line and the amount still in its field are back" \
      'JSON.stringify(v.lineas) === JSON.stringify([["103","3","7.80"]]) && v.monto === "50"' monto
  else
    fail "the amount is typed" "$(grep norvek-test "$work/recuperacion.out" | tail -n 3)"
  fi
  wait_line "$work/recuperacion.out" "norvek-test: (tras-venta|error)" 90
  json_check "Cancel leaves nothing to restore" 'v.lineas === 0 && v.registro === null' tras-cancelar
  check "the next sale is emitted" grep -q "Venta concretada" <<<"$(line venta)"
  json_check "a sale leaves nothing to restore" 'v.lineas === 0 && v.registro === null' tras-venta
  check "the sandbox holds the two sales once each" test "$(documents)" = 2
else
  fail "the first sale is sent" "$(grep norvek-test "$work/recuperacion.out" | tail -n 3) $(tail -n 3 "$work/recuperacion.err")"
fi
if grep -q "norvek-test: error" "$work/recuperacion.out"; then
  fail "the page script ends without an error" "$(grep "norvek-test: error" "$work/recuperacion.out" | head -n 2)"
fi
finish
