#!/usr/bin/env bash
# Sales analysis: 31 days of 2,000 sales each, grouped and drawn by "Ver gráficos", from the last
# day's answer handed to the page until the analysis is laid out at the next frame; in Chromium,
# then in the real desktop window (WebKitGTK) under a private Xvfb display. Target: median
# ≤ 500 ms in both.
# Usage: bench/run-analitica.sh <build-dir> [runs]   (norvek-desktop built with NORVEK_TEST_HOOKS=ON
# and the sandbox settings; norvek-sandbox and norvek-asset-server in the same build dir)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
runs=${2:-11}
exe="$build/norvek-desktop"
sandbox=${NORVEK_SANDBOX:-$build/norvek-sandbox}
port=61869 # the port of config/sandbox.json, compiled into the pages
target=500
status=0

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
NORVEK_BUILD_DIR="$build" node "$here/analitica/medir.js" "$runs" || status=1

for f in "$exe" "$sandbox"; do
  [ -x "$f" ] || { echo "missing $f (build norvek-desktop and norvek-sandbox)" >&2; exit 2; }
done
if ss -ltn 2>/dev/null | grep -q ":$port "; then
  echo "port $port is in use (make demo or a desktop check running?): the pages call the settings' port" >&2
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

"$sandbox" --port "$port" --db "$work/sandbox.db" --seed demo --bind 127.0.0.1 \
  >"$work/sandbox.out" 2>"$work/sandbox.err" &
started+=($!)
wait_line "$work/sandbox.out" "listening on" 60 || { echo "sandbox did not start: $(cat "$work/sandbox.err")" >&2; exit 2; }
start_private_session

{ cat "$here/analitica/medir-analitica.js"; sed -e "s/__REPETICIONES__/$runs/" "$here/analitica/en-ventana.js"; } >"$work/template.js"
node "$root/tests/desktop/cashier-session.js" "$root/config/sandbox.json" "$work/template.js" "$work/bench.js"

env NORVEK_TEST_SCRIPT="$work/bench.js" NORVEK_TEST_START_URL="norvek://localhost/norvek.html" \
  "$exe" >"$work/window.out" 2>"$work/window.err" &
started+=($!)
if ! wait_line "$work/window.out" "norvek-test: (fin|error)" 900; then
  echo "the window did not finish: $(tail -n 5 "$work/window.out")" >&2
  exit 2
fi
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
if grep -q "norvek-test: error" "$work/window.out"; then
  grep "norvek-test: error" "$work/window.out" >&2
  exit 2
fi
grep -o 'partes analitica.*' "$work/window.out" | sed 's/^partes analitica /  medians: /'
median=$(grep -o 'medida analitica [0-9.]*' "$work/window.out" | awk '{print $3}' | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}')
echo "desktop window: 31 days of 2,000 sales analysed ${median} ms after the last answer (median of $(grep -c 'medida analitica' "$work/window.out")), target ≤ ${target} ms"
awk -v m="$median" -v t="$target" 'BEGIN { exit !(m <= t) }' || status=1
exit $status
