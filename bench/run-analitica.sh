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
target=500
status=0

NORVEK_BUILD_DIR="$build" node "$here/analitica/medir.js" "$runs" || status=1

source "$here/desktop-bench.sh"
bench_window_setup demo

{ cat "$here/analitica/medir-analitica.js"; sed -e "s/__REPETICIONES__/$runs/" "$here/analitica/en-ventana.js"; } >"$work/template.js"
bench_window_run "$work/template.js" 900
grep -o 'partes analitica.*' "$work/window.out" | sed 's/^partes analitica /  medians: /'
median=$(grep -o 'medida analitica [0-9.]*' "$work/window.out" | awk '{print $3}' | median)
echo "desktop window: 31 days of 2,000 sales analysed ${median} ms after the last answer (median of $(grep -c 'medida analitica' "$work/window.out")), target ≤ ${target} ms"
awk -v m="$median" -v t="$target" 'BEGIN { exit !(m <= t) }' || status=1
exit $status
