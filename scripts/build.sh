#!/usr/bin/env bash
# Configures (once) and builds; prints the compiler's output only when something fails.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
settings=${2:-$PWD/config/sandbox.json}
jobs=${3:-$(nproc)}
log="$build_dir/build.log"
mkdir -p "$build_dir"
if ! cmake -S . -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DNORVEK_SETTINGS="$settings" >"$log" 2>&1 ||
   ! cmake --build "$build_dir" -j"$jobs" >>"$log" 2>&1; then
  grep -E -B2 -A12 'error|Error|stage-pages' "$log" | head -n 200 >&2 || tail -n 80 "$log" >&2
  echo "build: FAILED (full log: $log)" >&2
  exit 1
fi
echo "build: ok ($build_dir)"
