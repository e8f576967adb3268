#!/usr/bin/env bash
# Starts the sandbox (demo shop), then the window; under Xvfb when there is no display.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; }
trap cleanup EXIT INT TERM

if [ -x "$build_dir/norvek-sandbox" ]; then
  db="$build_dir/demo.db"
  log="$build_dir/demo-sandbox.log"
  # The voice assistant's speech service hears the last line of demo-voz/escucha.txt.
  voz="$build_dir/demo-voz"
  mkdir -p "$voz"
  [ -f "$voz/escucha.txt" ] || printf '%s\n' \
    '# Lo que "escucha" el asistente de voz del demo: la última línea (no vacía ni con #).' \
    '# Edítala mientras el demo corre y mantén presionado el micrófono.' \
    'agrega dos garbanzos x kg en boleta y paga con yape' >"$voz/escucha.txt"
  "$build_dir/norvek-sandbox" --port 61869 --bind 127.0.0.1 --db "$db" --seed demo --voice-demo "$voz" >"$log" 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do
    grep -q 'listening on' "$log" 2>/dev/null && break
    kill -0 "${pids[-1]}" 2>/dev/null || break
    sleep 0.1
  done
  if grep -q 'listening on' "$log"; then
    echo "demo: sandbox on http://127.0.0.1:61869 (database $db)"
    echo "demo: voice assistant: paste $voz/token-portal.txt into Ajustes › Configurar acceso;" \
      "it hears the last line of $voz/escucha.txt"
  elif (exec 3<>/dev/tcp/127.0.0.1/61869) 2>/dev/null; then
    echo "demo: port 61869 is already taken; the window will talk to the service listening there" >&2
  else
    echo "demo: the sandbox did not start:" >&2
    cat "$log" >&2
    exit 1
  fi
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  export DISPLAY=:77
  Xvfb "$DISPLAY" -screen 0 1366x900x24 -nolisten tcp >/dev/null 2>&1 &
  pids+=($!)
  sleep 1
  echo "demo: no display found; started Xvfb on $DISPLAY (take screenshots with: import -window root -display $DISPLAY shot.png)"
fi

echo "demo: opening Norvek Pro Desktop"
"$build_dir/norvek-desktop"
