#!/usr/bin/env bash
# Memory the WebRTC bridge adds to the real desktop window while one connection to the sandbox's
# realtime peer is open: the resident memory of the shell and of its web process, read before the
# connection and while connected (the page script of tests/desktop/webrtc.sh, which waits for
# both readings). Target: <= 20 MB on a 2-core machine; GStreamer and GLib size their thread
# pools by the cores, so a larger machine measures more (31-33 MB seen on 15 cores) and the
# figure is printed with the core count, judged against the target only on 2 cores or fewer.
# Usage: bench/run-webrtc-desktop.sh <build-dir> [runs]   (a build with NORVEK_TEST_HOOKS=ON)
set -uo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(realpath "${1:-build}")
runs=${2:-4}
source "$here/desktop-bench.sh"
bench_window_setup demo --test-control

control() { curl -s -X POST -H "Content-Type: application/json" -d "$2" "http://127.0.0.1:$port/__test/$1"; }
rss_kb() { awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null; }
web_pid() { ps --ppid "$1" -o pid=,comm= | awk '/WebKitWebProc/ {print $1; exit}'; }

token=$(control auth/token '{"kind":"access","user":"ADMIN","companyId":1}' |
  node -e 'let s="";process.stdin.on("data",(d)=>(s+=d)).on("end",()=>process.stdout.write(JSON.parse(s).token||""))')
[ -n "$token" ] || { echo "no access token from the sandbox" >&2; exit 2; }
{ printf "const WEBRTC_TOKEN = '%s';\n" "$token"; cat "$root/tests/desktop/scripts/webrtc.js"; } >"$work/webrtc.js"

echo "machine: $(nproc) cores; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
added=()
for i in $(seq 1 "$runs"); do
  control voz/script '{"clear":true,"transcripts":["agrega dos panes en boleta"]}' >/dev/null
  out="$work/webrtc-$i.out"
  env NORVEK_TEST_SCRIPT="$work/webrtc.js" NORVEK_TEST_MOCK_CAPTURE=1 NORVEK_TEST_WEBRTC_LOOPBACK=1 \
    NORVEK_TEST_WEBRTC_MICROPHONE="audiotestsrc is-live=true wave=sine freq=440" \
    "$exe" >"$out" 2>"$work/webrtc-$i.err" &
  shell=$!
  started+=("$shell")
  wait_line "$out" "norvek-test: (ready|error)" 90 || { echo "run $i: the page did not start" >&2; exit 2; }
  web=$(web_pid "$shell")
  sleep 3 # the page waits 4.5 s after "ready" before it connects
  shell_before=$(rss_kb "$shell") web_before=$(rss_kb "$web")
  wait_line "$out" "norvek-test: (connected|error)" 90
  sleep 1.5 # the page holds the connection 3 s after "connected"
  shell_after=$(rss_kb "$shell") web_after=$(rss_kb "$web")
  if grep -q "norvek-test: error" "$out" || ! grep -q "norvek-test: connected" "$out"; then
    echo "run $i: the connection failed: $(grep -m1 'norvek-test: error' "$out")" >&2
    exit 2
  fi
  kb=$(((${shell_after:-0} - ${shell_before:-0}) + (${web_after:-0} - ${web_before:-0})))
  echo "run $i: shell ${shell_before:-?} -> ${shell_after:-?} kB, web process ${web_before:-?} -> ${web_after:-?} kB, added $kb kB"
  added+=("$kb")
  wait_line "$out" "norvek-test: done" 60
  kill "$shell" 2>/dev/null
  wait "$shell" 2>/dev/null
done
echo "load average after:  $(cut -d' ' -f1-3 /proc/loadavg)"
median_kb=$(printf '%s\n' "${added[@]}" | median)
mb=$(awk -v k="$median_kb" 'BEGIN {printf "%.1f", k / 1024}')
if [ "$(nproc)" -le 2 ]; then
  awk -v k="$median_kb" 'BEGIN {exit !(k <= 20 * 1024)}' && verdict=ok || verdict=MISS
else
  verdict="n/a (target set for 2 cores; this machine has $(nproc))"
fi
echo "$verdict memory added by one connection: $mb MB (median of $runs; target <= 20 MB on 2 cores)"
[ "$verdict" != MISS ]
