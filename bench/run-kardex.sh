#!/usr/bin/env bash
# The kardex of 10,000 movements over 31 days: from the report handed to the view until the first
# screenful of its latest day is painted (with marks up to the whole day painted), and the whole
# workbook written; in Chromium, then in the real desktop
# window (WebKitGTK) under a private Xvfb display. Targets: medians ≤ 300 ms and ≤ 2 s in both.
# Usage: bench/run-kardex.sh <build-dir> [runs]   (norvek-desktop built with NORVEK_TEST_HOOKS=ON
# and the sandbox settings; norvek-sandbox and norvek-asset-server in the same build dir)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
runs=${2:-5}
exe="$build/norvek-desktop"
sandbox=${NORVEK_SANDBOX:-$build/norvek-sandbox}
port=61869 # the port of config/sandbox.json, compiled into the pages
status=0

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
NORVEK_BUILD_DIR="$build" node "$here/kardex/medir.js" "$runs" || status=1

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

{ cat "$here/kardex/medir-kardex.js"; sed -e "s/__REPETICIONES__/$runs/" "$here/kardex/en-ventana.js"; } >"$work/template.js"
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
median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
grep -o 'medida kardex .*' "$work/window.out" >"$work/medidas"
campo() { awk -v c="$1" '{print $c}' "$work/medidas" | median; }
render=$(campo 3)
libro=$(campo 4)
echo "desktop window: kardex of 10000 movements, grouping and first screenful painted median ${render} ms (target ≤ 300), workbook median ${libro} ms (target ≤ 2000); runs: $(awk '{printf "%s/%s ", $3, $4}' "$work/medidas")"
echo "desktop window: marks (medians, ms from the report): grouped $(campo 6), first $(campo 13) rows in $(campo 7), frame begins $(campo 8), painted $(campo 9), rest of the day ($(campo 14) rows) in $(campo 10), whole day painted $(campo 11)"
awk -v r="$render" -v l="$libro" 'BEGIN { exit !(r <= 300 && l <= 2000) }' || status=1
exit $status
