#!/usr/bin/env bash
# One figure line of the long day: the PSS of the shell and every process under it (web and
# network processes), and the size of the webview's local-storage files.
# Usage: medir.sh <sales so far> <shell pid> <home of the window>
set -uo pipefail
n=$1 shell=$2 home=$3
tree() { echo "$1"; local c; for c in $(ps --ppid "$1" -o pid= 2>/dev/null); do tree "$c"; done; }
pss=0
uss=0
parts=""
for pid in $(tree "$shell"); do
  kb=$(awk '/^Pss:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  pss=$((pss + ${kb:-0}))
  # PSS (and private pages) move when other programs on the machine map or unmap the same
  # libraries; anonymous memory (heaps, JavaScript) is the program's own.
  own=$(awk '/^Anonymous:/ {print $2}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  uss=$((uss + ${own:-0}))
  parts="$parts $(ps -o comm= -p "$pid" 2>/dev/null | tr -d ' '):${kb:-0}/${own:-0}"
done
storage=$(find "$home" -path '*localstorage*' -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}')
wal=$(find "$home" -path '*localstorage*' -name '*-wal' -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}')
echo "figura ventas=$n pss_kb=$pss almacen_bytes=$storage wal_bytes=$wal anonima_kb=$uss (PSS/anonymous kB:$parts)"
