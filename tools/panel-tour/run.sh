#!/usr/bin/env bash
# Pictures of every panel and dialog of the sale screen, in the real desktop window (WebKitGTK
# under a private Xvfb display) and in Chromium, at 1280x800 and 960x640, put side by side
# (Chromium left, window right) for a person to compare. Not a test: it asserts nothing.
# Usage: tools/panel-tour/run.sh <build-dir> <output-dir> ["recorrido recorrido-datos"]  (the page
# scripts to run, both by default)
set -uo pipefail
tour=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$tour/../.." && pwd)
salida=$(realpath -m "${2:?output folder}")
guiones=${3:-recorrido recorrido-datos}
mkdir -p "$salida"
source "$root/tests/desktop/desktop-check.sh"
desktop_check_setup "${1:-build}"
start_demo_sandbox
for guion in $guiones; do
  node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$tour/$guion.js" "$work/$guion.js"
done

for guion in $guiones; do
for tam in 1280x800 960x640; do
  w=${tam%x*}
  h=${tam#*x}
  sed -e "s/__PAUSA__/2500/" "$work/$guion.js" >"$work/$guion-$tam.js"
  launch "ventana-$guion-$tam" NORVEK_TEST_SCRIPT="$work/$guion-$tam.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html"
  pid=$shell_pid
  for _ in $(seq 100); do
    win=$(xdotool search --onlyvisible --name '^Norvek Pro$' 2>/dev/null | head -n1)
    [ -n "$win" ] && break
    sleep 0.2
  done
  xdotool windowsize "$win" "$w" "$h"
  visto=0
  while kill -0 "$pid" 2>/dev/null; do
    linea=$(grep -oE 'norvek-test: (panel [a-z-]+|fin|error.*)' "$work/ventana-$guion-$tam.out" | sed -n "$((visto + 1))p")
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
done
kill "${started[@]}" 2>/dev/null
for guion in $guiones; do node "$tour/chromium.js" "$root" "$work/$guion.js" "$salida"; done
for f in "$salida"/chromium-*.png; do
  b=$(basename "$f" .png)
  b=${b#chromium-}
  [ -f "$salida/ventana-$b.png" ] && convert "$f" "$salida/ventana-$b.png" +append "$salida/par-$b.png"
done
ls "$salida"/par-*.png | wc -l
