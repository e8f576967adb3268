#!/usr/bin/env bash
# Runs every benchmark; figures are recorded in bench/README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=$(realpath "${1:-build}")
for b in bench/run-*.sh; do
  [ -x "$b" ] && "$b" "$build_dir"
done
