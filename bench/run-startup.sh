#!/usr/bin/env bash
# Start-up, memory and size of the desktop shell, on a private Xvfb display.
#  - start-up: process start to the start page's load event, median of N runs, against a bare
#    WebKitGTK window loading an empty page from a custom scheme, measured in the same run
#    (runs alternate, so machine load touches both alike). Both programs print the page's own
#    load event (from its navigation timing) and WebKitGTK's load-finished signal, which comes
#    only after the first paint; both ratios are shown, the load event's against the limit;
#  - memory: proportional set size of the shell's whole process tree once the page loaded;
#  - size: the executable with every page library, as built and stripped.
# Further executables (label=path), for instance the same shell with its pages staged another
# way, join the same alternation and get their own ratio, so that variants compare within one batch.
# Exits non-zero when a figure is over its limit.
# Usage: bench/run-startup.sh <build-dir> [runs] [label=executable...]   (build with NORVEK_TEST_HOOKS=ON)
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(realpath "${1:-build}")
runs=${2:-7}
variants=("${@:3}")
shell_exe="$build/norvek-desktop"
bare_exe="$build/bench/startup/bare-webkit-window"
for f in "$shell_exe" "$bare_exe"; do
  [ -x "$f" ] || { echo "missing $f (build norvek-desktop and bare-webkit-window)" >&2; exit 2; }
done

work=$(mktemp -d)
started=()
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
source "$here/../tests/desktop/private-session.sh"
start_private_session

descendants() { # pid: the pid and every process below it
  local pid=$1 child
  echo "$pid"
  for child in $(ps -o pid= --ppid "$pid" 2>/dev/null); do descendants "$child"; done
}
pss_mb() { # pid: PSS of the process tree in MB
  local total=0 p kb
  for p in $(descendants "$1"); do
    kb=$(awk '/^Pss:/ {print $2}' "/proc/$p/smaps_rollup" 2>/dev/null || true)
    total=$((total + ${kb:-0}))
  done
  awk -v kb="$total" 'BEGIN {printf "%.1f", kb / 1024}'
}

# Runs one program until its page loaded; prints the milliseconds from start to the page's load
# event and to WebKitGTK's load-finished signal.
measure() { # name program [VAR=value...]
  local name=$1 out="$work/$1.out" program=$2 start pid event signal
  shift 2
  : >"$out"
  start=$(date +%s%N)
  env NORVEK_TEST_REPORT_LOAD=1 "$@" "$program" >"$out" 2>/dev/null &
  pid=$!
  local deadline=$((SECONDS + 30))
  until grep -q -E '^norvek-test: load-event [0-9]{16} ' "$out"; do
    if [ $SECONDS -ge $deadline ]; then
      # Now and then a start never reaches its page (no web process is started); it is
      # started again rather than ending the batch, and counted.
      echo "$program: no load report in 30 s, started again" >&2
      echo x >>"$work/stuck"
      local tree
      tree=$(descendants "$pid" | tr '\n' ' ')
      kill $tree 2>/dev/null || true
      wait "$pid" 2>/dev/null || true
      timeout 10 bash -c "while kill -0 $tree 2>/dev/null; do sleep 0.05; done" || true
      measure "$name" "$program" "$@"
      return
    fi
    sleep 0.02
  done
  event=$(awk '/^norvek-test: load-event / {print $3; exit}' "$out")
  signal=$(awk '/^norvek-test: load / {print $3; exit}' "$out")
  local page=
  if [[ " $* " == *" NORVEK_TEST_SCRIPT="* ]]; then
    timeout 20 bash -c "until grep -q '^norvek-test: page ' '$out'; do sleep 0.02; done" || true
    page=$(awk '/^norvek-test: page / {print $3; exit}' "$out")
  fi
  # Through a file: the caller runs this in a command substitution, a subshell.
  pss_mb "$pid" >"$work/$name.pss"
  local tree
  tree=$(descendants "$pid" | tr '\n' ' ')
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  # Let the web processes of this run go before the next one starts.
  timeout 10 bash -c "while kill -0 $tree 2>/dev/null; do sleep 0.05; done" || true
  echo "$(((event - start / 1000) / 1000)) $(((signal - start / 1000) / 1000)) $page"
}

column() { # n "event signal"... : the n-th figure of every run
  local n=$1
  shift
  printf '%s\n' "$@" | awk -v n="$n" '{print $n}'
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR + 1) / 2] : (a[NR / 2] + a[NR / 2 + 1]) / 2}'; }

# One warm-up each: font and shader caches, the data directory.
measure bare "$bare_exe" >/dev/null
measure shell "$shell_exe" >/dev/null
# The shell again with a small file of its table as the page: what the shell itself adds,
# apart from the sign-in page's own work.
small_page="norvek://localhost/js/norvek-settings.js"
bare_runs=()
shell_runs=()
small_runs=()
shell_pss=()
declare -A variant_runs=() variant_ratios=() variant_pages=()
for v in "${variants[@]}"; do
  [ -x "${v#*=}" ] || { echo "missing ${v#*=}" >&2; exit 2; }
  measure variant "${v#*=}" >/dev/null
done
for i in $(seq 1 "$runs"); do
  bare_runs+=("$(measure bare "$bare_exe")")
  shell_runs+=("$(measure shell "$shell_exe")")
  shell_pss+=("$(cat "$work/shell.pss")")
  small_runs+=("$(measure small "$shell_exe" NORVEK_TEST_START_URL="$small_page")")
  for v in "${variants[@]}"; do
    read -r event _ page < <(measure variant "${v#*=}" NORVEK_TEST_SCRIPT="$here/startup/page-timing.js")
    variant_runs[${v%%=*}]+="$event "
    variant_ratios[${v%%=*}]+="$(ratio "$event" "$(column 1 "${bare_runs[-1]}")") "
    variant_pages[${v%%=*}]+="$page "
  done
done
for which in 1 2; do
  mapfile -t bare_t < <(column "$which" "${bare_runs[@]}")
  mapfile -t shell_t < <(column "$which" "${shell_runs[@]}")
  mapfile -t small_t < <(column "$which" "${small_runs[@]}")
  bare_m[$which]=$(printf '%s\n' "${bare_t[@]}" | median)
  shell_m[$which]=$(printf '%s\n' "${shell_t[@]}" | median)
  small_m[$which]=$(printf '%s\n' "${small_t[@]}" | median)
  bare_list[$which]="${bare_t[*]}"
  shell_list[$which]="${shell_t[*]}"
  small_list[$which]="${small_t[*]}"
done
pss_median=$(printf '%s\n' "${shell_pss[@]}" | median)

strip -o "$work/norvek-desktop.stripped" "$shell_exe"
size_built=$(stat -c %s "$shell_exe")
size_stripped=$(stat -c %s "$work/norvek-desktop.stripped")
mb() { awk -v n="$1" 'BEGIN {printf "%.2f", n / 1048576}'; }
verdict() { # value limit
  awk -v v="$1" -v l="$2" 'BEGIN {print (v <= l) ? "within limit" : "OVER LIMIT"}'
}
echo "start-up, process start to the start page's load event ($runs runs each, median):"
echo "  bare WebKitGTK window: ${bare_m[1]} ms  (runs: ${bare_list[1]})"
echo "  norvek-desktop:        ${shell_m[1]} ms  (runs: ${shell_list[1]})"
r=$(ratio "${shell_m[1]}" "${bare_m[1]}")
echo "  ratio:                 $r  (limit 1.10: $(verdict "$r" 1.10))"
paired=$(for i in "${!shell_runs[@]}"; do ratio "$(column 1 "${shell_runs[$i]}")" "$(column 1 "${bare_runs[$i]}")"; echo; done | median)
echo "  median of each run's ratio to the bare run before it: $paired"
echo "  norvek-desktop, small page of its table: ${small_m[1]} ms, ratio $(ratio "${small_m[1]}" "${bare_m[1]}")"
for v in "${variants[@]}"; do
  label=${v%%=*}
  m=$(printf '%s\n' ${variant_runs[$label]} | median)
  echo "  $label: $m ms, ratio $(ratio "$m" "${bare_m[1]}"), median of each run's ratio to the bare run before it" \
    "$(printf '%s\n' ${variant_ratios[$label]} | median)  (runs: ${variant_runs[$label]% })"
  echo "    its page alone, navigation to load event: median $(printf '%s\n' ${variant_pages[$label]} | median) ms  (runs: ${variant_pages[$label]% })"
done
echo "start-up, process start to WebKitGTK's load-finished signal (after the first paint):"
echo "  bare WebKitGTK window: ${bare_m[2]} ms  (runs: ${bare_list[2]})"
echo "  norvek-desktop:        ${shell_m[2]} ms  (runs: ${shell_list[2]})"
echo "  ratio:                 $(ratio "${shell_m[2]}" "${bare_m[2]}")"
echo "  norvek-desktop, small page of its table: ${small_m[2]} ms, ratio $(ratio "${small_m[2]}" "${bare_m[2]}")"
echo "memory, PSS of the shell's process tree after load (median): ${pss_median} MB  (limit 250: $(verdict "$pss_median" 250))"
echo "executable: $(mb "$size_built") MB as built, $(mb "$size_stripped") MB stripped  (limit 6: $(verdict "$size_stripped" 6291456))"
echo "starts that never reached their page and were started again: $(cat "$work/stuck" 2>/dev/null | wc -l)"
echo "cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg)"
awk -v r="$r" -v p="$pss_median" -v s="$size_stripped" 'BEGIN {exit !(r <= 1.10 && p <= 250 && s <= 6291456)}'
