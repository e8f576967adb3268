#!/usr/bin/env bash
# The voice assistant as `make demo` gives it, in the real desktop window under a private Xvfb
# display: the sandbox runs as the demo starts it (no test control, the demo's speech service on
# a folder), and the shell gets no WebRTC test variable for its candidates: it offers loopback
# ones because the build's realtime host is on loopback. A device never authorised is told how
# to get the access; the demo's portal token is pasted into "Configurar acceso"; a hold hears the
# last line of the demo's file; the proposal goes into the cart. The container has no sound
# input, so WebKit's stand-in devices and a test tone stand for the microphone; a second window
# without them shows what a machine without a microphone or camera says.
# Usage: tests/desktop/asistente-demo.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
line() { grep -oE -- "norvek-test: $2.*" "$work/$1.out" | head -n1 | sed "s/^norvek-test: //"; }

sandbox="$build/norvek-sandbox"
if ss -ltn 2>/dev/null | grep -q ":$port "; then
  echo "port $port is in use (make demo running?): the check needs the settings' sandbox port" >&2
  exit 2
fi
mkdir -p "$work/voz"
printf '# Lo que escucha el asistente de voz del demo: la última línea.\nagrega dos garbanzos x kg en boleta\n' >"$work/voz/escucha.txt"
"$sandbox" --port "$port" --db "$work/sandbox.db" --seed demo --bind 127.0.0.1 --voice-demo "$work/voz" \
  >"$work/sandbox.out" 2>"$work/sandbox.err" &
started+=($!)
wait_line "$work/sandbox.out" "listening on" 20 || { echo "sandbox did not start: $(cat "$work/sandbox.err")" >&2; exit 2; }
check "the demo sandbox has no test control" \
  test "$(curl -s -o /dev/null -w '%{http_code}' -X POST "http://127.0.0.1:$port/__test/voz/state")" != 200
portal=$(tr -d '\n' <"$work/voz/token-portal.txt" 2>/dev/null)
check "the demo writes a portal token for the person to paste (${#portal} characters)" test "${#portal}" -gt 40
check "only its owner may read the token file ($(stat -c %a "$work/voz/token-portal.txt" 2>/dev/null))" \
  test "$(stat -c %a "$work/voz/token-portal.txt" 2>/dev/null)" = 600

node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/asistente-demo.js" "$work/asistente-demo.js"
sed -i "s/__PORTAL__/$portal/" "$work/asistente-demo.js"
launch demo NORVEK_TEST_SCRIPT="$work/asistente-demo.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  NORVEK_TEST_MOCK_CAPTURE=1 NORVEK_TEST_WEBRTC_MICROPHONE="audiotestsrc is-live=true wave=sine freq=440"
if wait_line "$work/demo.out" "norvek-test: (fin|error)" 150; then
  check "the window offers loopback candidates, the only ones the sandbox's peer reaches ($(line demo candidatos))" \
    grep -qxF "norvek-test: candidatos 127.0.0.1" "$work/demo.out"
  check "before any access the assistant says how to get it ($(line demo 'sin acceso'))" \
    grep -qF "norvek-test: sin acceso Este equipo aún no tiene acceso al asistente de voz." "$work/demo.out"
  check "the demo's portal token authorises the device ($(line demo acceso))" \
    grep -qxF "norvek-test: acceso Equipo autorizado. Ya puedes conectar el asistente." "$work/demo.out"
  check "holding the button connects to the sandbox's peer and listens ($(line demo escuchando))" \
    grep -qxF "norvek-test: escuchando Escuchando… suelta para analizar" "$work/demo.out"
  check "the speech service heard the last line of the demo's file ($(line demo escuchado))" \
    grep -qxF "norvek-test: escuchado agrega dos garbanzos x kg en boleta" "$work/demo.out"
  check "the proposal holds two GARBANZOS X KG ($(line demo lista))" \
    grep -qE "^norvek-test: lista 2 × GARBANZOS X KG S/ [0-9]+\.[0-9]{2}$" "$work/demo.out"
  check "\"Confirmar y agregar\" puts them in the cart ($(line demo carrito))" \
    grep -qE "^norvek-test: carrito 2×[0-9]+$" "$work/demo.out"
  check "the page saw no error" bash -c "! grep -qE '^norvek-test: (error|rechazo)' '$work/demo.out'"
else
  fail "the demo assistant's page runs" "$(tail -n 3 "$work/demo.err")"
fi
close_all
await_exit "$shell_pid" 20
check "the window closes with status 0 (got $status)" test "$status" -eq 0

# The same window on a machine without a microphone or camera (no stand-in devices).
node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/asistente-sin-microfono.js" "$work/sin-microfono.js"
launch sinmic NORVEK_TEST_SCRIPT="$work/sin-microfono.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
if wait_line "$work/sinmic.out" "norvek-test: (fin|error)" 120; then
  check "without a microphone the assistant says so in Spanish ($(line sinmic asistente))" \
    grep -qxF "norvek-test: asistente No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo." "$work/sinmic.out"
  check "so does the settings' microphone test ($(line sinmic microfono))" \
    grep -qxF "norvek-test: microfono No se encontró un micrófono. Conecta uno al equipo y vuelve a intentarlo." "$work/sinmic.out"
  check "and its camera test ($(line sinmic camara))" \
    grep -qxF "norvek-test: camara No se encontró una cámara. Conecta una al equipo y vuelve a intentarlo." "$work/sinmic.out"
  check "no engine text reaches the screen" bash -c "! grep -q 'Invalid constraint' '$work/sinmic.out'"
else
  fail "the page without a microphone runs" "$(tail -n 3 "$work/sinmic.err")"
fi
close_all
await_exit "$shell_pid" 20

finish
