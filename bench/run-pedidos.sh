#!/usr/bin/env bash
# Past sales: a day of 2,000 sales drawn in the "Cargar venta" list, from the answer handed to
# the page until the rows are laid out at the next frame; in Chromium, then in the real desktop
# window (WebKitGTK) under a private Xvfb display. Target: median ≤ 200 ms in both.
# Usage: bench/run-pedidos.sh <build-dir> [runs]   (norvek-desktop built with NORVEK_TEST_HOOKS=ON
# and the sandbox settings; norvek-sandbox and norvek-asset-server in the same build dir)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
runs=${2:-11}
target=200
status=0

NORVEK_BUILD_DIR="$build" node "$here/pedidos/medir.js" "$runs" || status=1

source "$here/desktop-bench.sh"
bench_window_setup demo

{ cat "$here/pedidos/medir-lista.js"; sed -e "s/__REPETICIONES__/$runs/" "$here/pedidos/en-ventana.js"; } >"$work/template.js"
bench_window_run "$work/template.js" 600
grep -o 'partes pedidos.*' "$work/window.out" | sed 's/^partes pedidos /  medians: /'
median=$(grep -o 'medida pedidos [0-9.]*' "$work/window.out" | awk '{print $3}' | median)
echo "desktop window: 2,000 sales listed ${median} ms after the answer (median of $(grep -c 'medida pedidos' "$work/window.out")), target ≤ ${target} ms"
awk -v m="$median" -v t="$target" 'BEGIN { exit !(m <= t) }' || status=1
exit $status
