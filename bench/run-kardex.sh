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
status=0

NORVEK_BUILD_DIR="$build" node "$here/kardex/medir.js" "$runs" || status=1

source "$here/desktop-bench.sh"
bench_window_setup demo

{ cat "$here/kardex/medir-kardex.js"; sed -e "s/__REPETICIONES__/$runs/" "$here/kardex/en-ventana.js"; } >"$work/template.js"
bench_window_run "$work/template.js" 900
grep -o 'medida kardex .*' "$work/window.out" >"$work/medidas"
campo() { awk -v c="$1" '{print $c}' "$work/medidas" | median; }
render=$(campo 3)
libro=$(campo 4)
echo "desktop window: kardex of 10000 movements, grouping and first screenful painted median ${render} ms (target ≤ 300), workbook median ${libro} ms (target ≤ 2000); runs: $(awk '{printf "%s/%s ", $3, $4}' "$work/medidas")"
echo "desktop window: marks (medians, ms from the report): grouped $(campo 6), first $(campo 13) rows in $(campo 7), frame begins $(campo 8), painted $(campo 9), rest of the day ($(campo 14) rows) in $(campo 10), whole day painted $(campo 11)"
awk -v r="$render" -v l="$libro" 'BEGIN { exit !(r <= 300 && l <= 2000) }' || status=1
exit $status
