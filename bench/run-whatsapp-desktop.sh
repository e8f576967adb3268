#!/usr/bin/env bash
# WhatsApp centre in the real desktop window (WebKitGTK) under a private Xvfb display, by the
# page's own clock (bench/whatsapp/en-ventana.js): 2,000 chats and a 5,000-message conversation
# from a click to painted (target <= 150 ms median) and the longest stretch without a timer while
# each is scrolled (target <= 50 ms), then an incoming message injected through the sandbox's
# test control until it is on screen (target <= 100 ms median). Exits non-zero on a miss.
# Usage: bench/run-whatsapp-desktop.sh <build-dir>   (norvek-desktop built with NORVEK_TEST_HOOKS=ON
# and the sandbox settings; norvek-sandbox in the same build dir)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
exe="$build/norvek-desktop"
sandbox="$build/norvek-sandbox"
port=61869 # the port of config/sandbox.json, compiled into the pages
for f in "$exe" "$sandbox"; do
  [ -x "$f" ] || { echo "missing $f (build norvek-desktop and norvek-sandbox)" >&2; exit 2; }
done
if ss -ltn 2>/dev/null | grep -q ":$port "; then
  echo "port $port is in use (make demo or a desktop check running?)" >&2
  exit 2
fi

work=$(mktemp -d)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${started[@]}"; do wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
source "$root/tests/desktop/private-session.sh"

"$sandbox" --port "$port" --db "$work/sandbox.db" --seed demo --bind 127.0.0.1 --test-control \
  >"$work/sandbox.out" 2>"$work/sandbox.err" &
started+=($!)
wait_line "$work/sandbox.out" "listening on" 60 || { echo "sandbox did not start: $(cat "$work/sandbox.err")" >&2; exit 2; }
start_private_session

node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$here/whatsapp/en-ventana.js" "$work/bench.js"
sed -i -e 's/__CHATS__/2000/' -e 's/__MENSAJES__/5000/' -e 's/__VECES__/7/' -e 's/__EVENTOS__/20/' "$work/bench.js"
echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
env NORVEK_TEST_SCRIPT="$work/bench.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  "$exe" >"$work/window.out" 2>"$work/window.err" &
started+=($!)
if ! wait_line "$work/window.out" "norvek-test: (fin|error)" 600; then
  echo "the window did not finish: $(tail -n 5 "$work/window.out")" >&2
  exit 2
fi
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
if grep -qE "norvek-test: (error|rechazo)" "$work/window.out"; then
  grep -E "norvek-test: (error|rechazo)" "$work/window.out" >&2
  exit 2
fi
medida() { grep -o "norvek-test: medida $1 .*" "$work/window.out" | head -n1 | cut -d' ' -f4-; }
read -r lista lista_max _ <<<"$(medida lista)"
read -r conv conv_max _ <<<"$(medida conversacion)"
read -r tarea_lista <<<"$(medida desplazar-lista)"
read -r tarea_conv <<<"$(medida desplazar-conversacion)"
read -r dom dom_max eventos <<<"$(medida evento-dom)"
read -r pintado pintado_max _ <<<"$(medida evento-pintado)"
falla=0
fila() { # name value target [detail]
  local ok=ok
  awk -v v="$2" -v t="$3" 'BEGIN { exit !(v != "" && v + 0 <= t) }' || { ok=MISS; falla=1; }
  printf '%-4s %s: %s ms (target <= %s ms)%s\n' "$ok" "$1" "${2:-?}" "$3" "${4:+ $4}"
}
fila "list of 2000 chats, click to painted (median of 7)" "$lista" 150 "max ${lista_max:-?}"
fila "conversation of 5000 messages, click to painted (median of 7)" "$conv" 150 "max ${conv_max:-?}"
fila "longest stretch without a timer, scrolling the list" "$tarea_lista" 50
fila "longest stretch without a timer, scrolling the conversation" "$tarea_conv" 50
fila "incoming message, inject to on screen and painted (median of ${eventos:-?})" "$pintado" 100 \
  "max ${pintado_max:-?}; in the DOM median ${dom:-?}, max ${dom_max:-?}"
grep -o "norvek-test: detalle .*" "$work/window.out" | sed "s/^norvek-test: detalle /# /"
exit "$falla"
