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
source "$here/desktop-bench.sh"
bench_window_setup demo --test-control

sed -e 's/__CHATS__/2000/' -e 's/__MENSAJES__/5000/' -e 's/__VECES__/7/' -e 's/__EVENTOS__/20/' \
  "$here/whatsapp/en-ventana.js" >"$work/template.js"
bench_window_run "$work/template.js" 600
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
