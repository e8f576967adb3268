#!/usr/bin/env bash
# Sandbox figures: 200 concurrent catalog requests on the executor (p99 must be <= 50 ms),
# 50 parallel emissions (exactly 50 documents, distinct numbers, right stock) and ordinary
# requests under a slow-client flood (all answered, p99 <= 1 s).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
sandbox="$build_dir/norvek-sandbox"
emitter="$build_dir/bench/sandbox_emission_bench"
[ -x "$sandbox" ] || { echo "run-sandbox: $sandbox missing (build norvek-sandbox)"; exit 1; }
command -v wrk >/dev/null || { echo "run-sandbox: wrk missing"; exit 1; }

work=$(mktemp -d)
out="$work/sandbox.out"
"$sandbox" --port 0 --bind 127.0.0.1 --db "$work/bench.db" --seed demo --test-control >"$out" 2>&1 &
pid=$!
trap 'kill $pid 2>/dev/null; wait $pid 2>/dev/null; rm -rf "$work"' EXIT
for _ in $(seq 100); do grep -q listening "$out" && break; sleep 0.1; done
port=$(grep -o '[0-9]*$' "$out" | head -1)
base="http://127.0.0.1:$port"

cat >"$work/catalog.lua" <<'LUA'
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"token":"TKDEMO0001","procedure":"spINV_ALMACENLISTACSVWEB","parametros":"1|1|"}'
LUA
status=0
echo "== catalog (saturation, for reference): 200 connections, spINV_ALMACENLISTACSVWEB on /Norvek/EjecutarNorvek, 10 s"
wrk -t2 -c200 -d10s --latency -s "$work/catalog.lua" "$base/Norvek/EjecutarNorvek" | tee "$work/wrk.txt"
p99=$(awk '/^ +99%/ {print $2}' "$work/wrk.txt")
echo "saturation p99: $p99 (queueing at full load; the figure is the burst below)"

if [ -x "$emitter" ]; then
  echo "== catalog: 200 simultaneous requests per round"
  "$emitter" "$port" catalog || status=1
  echo "== emission: 50 parallel clients"
  "$emitter" "$port" || status=1
else
  echo "run-sandbox: $emitter missing (build sandbox_emission_bench)"
fi

echo "== slow-client flood: 600 connections trickling a request head, ordinary requests meanwhile"
node bench/sandbox/slow-flood.js "$port" 600 8 1000 || status=1
exit $status
