#!/usr/bin/env bash
# Runs every benchmark, each to its end even when an earlier one misses its target; figures are
# recorded in bench/README.md. Exits non-zero when any benchmark failed or missed.
set -uo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
missed=()
for b in bench/run-*.sh; do
  [ -x "$b" ] || continue
  # Every figure depends on the machine: its cores and its load go beside each one.
  echo "== $b (cores: $(nproc); load average: $(cut -d' ' -f1-3 /proc/loadavg))"
  "$b" "$build_dir" || missed+=("$b")
done
if [ ${#missed[@]} -gt 0 ]; then
  echo "bench: missed or failed: ${missed[*]}"
  exit 1
fi
echo "bench: every figure met"
