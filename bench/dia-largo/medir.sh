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
  # PSS moves when other programs on the machine map the same libraries; private pages do not.
  own=$(awk '/^Private_(Clean|Dirty):/ {s += $2} END {print s + 0}' "/proc/$pid/smaps_rollup" 2>/dev/null)
  uss=$((uss + ${own:-0}))
  parts="$parts $(ps -o comm= -p "$pid" 2>/dev/null | tr -d ' '):${kb:-0}"
done
storage=$(find "$home" -path '*localstorage*' -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}')
wal=$(find "$home" -path '*localstorage*' -name '*-wal' -type f -printf '%s\n' 2>/dev/null | awk '{s += $1} END {print s + 0}')
echo "figura ventas=$n pss_kb=$pss almacen_bytes=$storage wal_bytes=$wal privada_kb=$uss (PSS kB:$parts)"
