#!/usr/bin/env bash
# Pictures of every panel and dialog of the sale screen, in the real desktop window (WebKitGTK
# under a private Xvfb display) and in Chromium, at 1280x800 and 960x640, put side by side
# (Chromium left, window right) for a person to compare. Not a test: it asserts nothing.
# Usage: tools/panel-tour/run.sh <build-dir> <output-dir>
set -uo pipefail
tour=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$tour/../.." && pwd)
salida=$(realpath -m "${2:?output folder}")
mkdir -p "$salida"
source "$root/tests/desktop/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox
node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$tour/recorrido.js" "$work/recorrido.js"

for tam in 1280x800 960x640; do
  w=${tam%x*}
  h=${tam#*x}
  sed -e "s/__PAUSA__/2500/" "$work/recorrido.js" >"$work/recorrido-$tam.js"
  launch "ventana-$tam" NORVEK_TEST_SCRIPT="$work/recorrido-$tam.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
  pid=$shell_pid
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.2
  done
  xdotool windowsize "$win" "$w" "$h"
  visto=0
  while kill -0 "$pid" 2>/dev/null; do
    linea=$(grep -oE 'norvek-test: (panel [a-z-]+|fin|error.*)' "$work/ventana-$tam.out" | sed -n "$((visto + 1))p")
    if [ -z "$linea" ]; then sleep 0.2; continue; fi
    visto=$((visto + 1))
    case $linea in
      *panel*) nombre=${linea##* }; sleep 0.3; import -window "$win" "$salida/ventana-$tam-$nombre.png" ;;
      *) echo "$linea"; break ;;
    esac
  done
  close_all
  await_exit "$pid" 10
done
kill "${started[@]}" 2>/dev/null
node "$tour/chromium.js" "$root" "$work/recorrido.js" "$salida"
for f in "$salida"/chromium-*.png; do
  b=$(basename "$f" .png)
  b=${b#chromium-}
  [ -f "$salida/ventana-$b.png" ] && convert "$f" "$salida/ventana-$b.png" +append "$salida/par-$b.png"
done
ls "$salida"/par-*.png | wc -l
