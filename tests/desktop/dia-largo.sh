#!/usr/bin/env bash
# A shop's day in one desktop window under a private Xvfb display, shortened to 30 sales:
# varied carts, payments and documents with a busy answer and a lost answer injected, then
# what must hold after it: every document in the sandbox exactly once with its numbers in
# sequence, stock moved by exactly what was sold, the cash closing equal to the sandbox's sums.
# Usage: tests/desktop/dia-largo.sh <build-dir> [sales]   (a build with NORVEK_TEST_HOOKS=ON).
# bench/run-dia-largo.sh runs the long day (300 sales) with its memory, storage and time figures.
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
sales=${2:-30}
figures=${NORVEK_DIA_CIFRAS:-false}
start_demo_sandbox
out="$work/dia.out"
line() { grep -oE -- "norvek-test: $1 .*" "$out" | head -n1 | sed "s/^norvek-test: $1 //"; }

stock_of() { control stock "{\"product\":$1}" | node -e 'let s="";process.stdin.on("data",(d)=>(s+=d)).on("end",()=>process.stdout.write(String(JSON.parse(s).stock)))'; }
before=$(for p in $(seq 101 196); do printf '%s:%s ' "$p" "$(stock_of "$p")"; done)

# NORVEK_DIA_IMPRESORA=serial prints every ticket on a pseudo-terminal instead of the relay.
printer=${NORVEK_DIA_IMPRESORA:-nombre}
serial_choice=
if [ "$printer" = serial ]; then
  source "$here/printer.sh"
  start_printer "$sales" $((120 + sales * 20))
  serial_choice="$work/printer"
fi
# NORVEK_DIA_CATALOGO=guardado starts the day where an earlier start left the whole catalog.
catalog=${NORVEK_DIA_CATALOGO:-nuevo}
sed -e "s/__VENTAS__/$sales/" -e "s/__CIFRAS__/$figures/" -e "s/__IMPRESORA__/$printer/" -e "s/__CATALOGO__/$catalog/" \
  "$here/scripts/dia-largo.js" >"$work/plantilla.js"
node "$here/cashier-session.js" "$root/config/sandbox.json" "$work/plantilla.js" "$work/dia.js"
if [ "$catalog" = guardado ]; then
  launch previo NORVEK_TEST_SCRIPT="$work/dia.js" NORVEK_TEST_SERIAL_CHOICE="$serial_choice" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
  wait_line "$work/previo.out" "norvek-test: (catalogo guardado|error)" 120 || { fail "an earlier start stores the catalog"; finish; exit; }
  close_all
  await_exit "$shell_pid" 30
fi
launch dia NORVEK_TEST_SCRIPT="$work/dia.js" NORVEK_TEST_SERIAL_CHOICE="$serial_choice" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
# Figures only for the benchmark: memory and storage read at each "medir" while the page waits.
if [ "$figures" = true ]; then
  measured=0
  while kill -0 "$shell_pid" 2>/dev/null && ! grep -qE "norvek-test: (fin|error)" "$out" 2>/dev/null; do
    n=$(grep -c "norvek-test: medir" "$out" 2>/dev/null)
    if [ "${n:-0}" -gt "$measured" ]; then
      measured=$n
      "$root/bench/dia-largo/medir.sh" "$(grep -o 'norvek-test: medir [0-9]*' "$out" | tail -n1 | awk '{print $3}')" "$shell_pid" "$HOME"
    fi
    sleep 0.2
  done
fi
if ! wait_line "$out" "norvek-test: (fin|error)" $((120 + sales * 20)); then
  fail "the day runs to its end" "$(grep norvek-test "$out" | tail -n 3)"
  finish
  exit
fi
if grep -q "norvek-test: error" "$out"; then
  fail "the day runs to its end" "$(grep "norvek-test: error" "$out" | head -n 2)"
  finish
  exit
fi
pass "the day of $sales sales runs to its end"
after=$(for p in $(seq 101 196); do printf '%s:%s ' "$p" "$(stock_of "$p")"; done)
documents=$(control documents "{\"limit\":$((sales + 50))}")
closing=$(curl -s -X POST -H "Content-Type: application/json" \
  -d '{"token":"TKDEMO0001","procedure":"sp_sumatoria_tipo_pago","parametros":"MARIA LOPEZ|ALMACÉN PRINCIPAL"}' \
  "http://127.0.0.1:$port/Norvek/EjecutarNorvek")
# Each piece goes by file: a long day's documents do not fit in an argument list.
printf '%s' "$documents" >"$work/inv-documentos.json"
line confirmados >"$work/inv-confirmados.json"
printf '%s' "$before" >"$work/inv-antes.txt"
printf '%s' "$after" >"$work/inv-despues.txt"
line vendido >"$work/inv-vendido.json"
line cierre >"$work/inv-cierre.json"
printf '%s' "$closing" >"$work/inv-sumas.json"
node "$here/dia-largo-invariantes.js" "$sales" "$work/inv-documentos.json" "$work/inv-confirmados.json" \
  "$work/inv-antes.txt" "$work/inv-despues.txt" "$work/inv-vendido.json" "$work/inv-cierre.json" \
  "$work/inv-sumas.json" >"$work/invariantes.out" 2>&1
cat "$work/invariantes.out"
passed=$((passed + $(grep -c '^ok - ' "$work/invariantes.out")))
failed=$((failed + $(grep -vc '^ok - ' "$work/invariantes.out")))
[ "$figures" = true ] && node "$root/bench/dia-largo/resumen.js" "$out"
finish
