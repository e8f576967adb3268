#!/usr/bin/env bash
# Hostile gateway answers in the real desktop window under a private Xvfb display: media whose
# address names another host (an address literal on an odd port, a name with user information)
# is shown as "Archivo no disponible" and never requested, even by a player that preloads; a
# contact name with zero-width characters and direction marks shows without them, so it cannot
# pass for the demo's "Rosa Quispe".
# Usage: tests/desktop/whatsapp-ajeno.sh <build-dir>   (needs a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

source "$(dirname "$0")/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox
line() { grep -oE -- "norvek-test: $1 .*" "$work/ajeno.out" | head -n1 | sed "s/^norvek-test: $1 //"; }

# A local web server stands for the other host; it must never hear from the window.
python3 -u -m http.server 0 --bind 127.0.0.1 >"$work/outside.log" 2>&1 &
started+=($!)
wait_line "$work/outside.log" 'Serving HTTP on .* port [0-9]+' 10
outside=$(grep -oE 'port [0-9]+' "$work/outside.log" | head -n1 | awk '{print $2}')

node "$here/cashier-session.js" "$root/config/sandbox.json" "$here/scripts/whatsapp-ajeno.js" "$work/ajeno.js"
launch ajeno NORVEK_TEST_SCRIPT="$work/ajeno.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"

if wait_line "$work/ajeno.out" 'norvek-test: (conectado|error)' 120 && grep -q 'norvek-test: conectado' "$work/ajeno.out"; then
  png=$(base64 -w0 "$root/www/book.png")
  inject() { # mime url text
    control whatsapp/inject "{\"from\":\"51944777888\",\"pushName\":\"Rosa\u200bQuispe\u200f\u2060\",\"text\":\"$3\",
      \"media\":{\"base64\":\"$png\",\"mimeType\":\"$1\",\"fileName\":\"x\",\"url\":\"$2\"}}" >/dev/null
  }
  inject video/mp4 "http://127.0.0.1:$outside/v.mp4" "un video"
  inject audio/ogg "http://127.0.0.1:$outside/a.ogg" "un audio"
  inject image/png "http://usuario:clave@127.0.0.1:$outside/i.png" "una foto"
  inject application/pdf "http://127.0.0.1:61869@127.0.0.1:$outside/d.pdf" "un documento"
  control whatsapp/inject "{\"from\":\"51944777888\",\"text\":\"la propia\",
    \"media\":{\"base64\":\"$png\",\"mimeType\":\"image/png\",\"fileName\":\"propia.png\"}}" >/dev/null
  if wait_line "$work/ajeno.out" 'norvek-test: (fin|error)' 90 && grep -q 'norvek-test: fin' "$work/ajeno.out"; then
    check "the other host's media shows as not available, the gateway's own loads ($(line medios))" \
      test "$(line medios)" = '["Archivo no disponible","Archivo no disponible","Archivo no disponible","Archivo no disponible","Ver imagen"]'
    check "no player was given another host's address ($(line reproductores))" test "$(line reproductores)" = 0
    check "the other host received no request" bash -c "! grep -qE '\"(GET|HEAD) ' '$work/outside.log'"
    check "the name shows without its invisible characters in the list ($(line fila))" test "$(line fila)" = '"RosaQuispe"'
    check "and in the chat's header ($(line cabecera))" test "$(line cabecera)" = '"RosaQuispe"'
    [ -n "${NORVEK_DESKTOP_LOG:-}" ] && import -window root "$work/whatsapp-ajeno.png"
  else
    fail "the chat with the injected messages opens" "$(grep norvek-test "$work/ajeno.out" | tail -n 2)"
  fi
else
  fail "the WhatsApp centre pairs in the window" "$(grep norvek-test "$work/ajeno.out" | tail -n 2; tail -n 3 "$work/ajeno.err")"
fi
close_all
await_exit "$shell_pid" 20
finish
